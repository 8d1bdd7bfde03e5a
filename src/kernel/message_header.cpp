/*
 * Fills a MessageHeader through a view over the raw bytes; no length is passed, so the caller must
 * supply a whole header.
 */
#include "kernel/message_header.h"

namespace kudo {

void DecodeMessageHeader(const unsigned char* bytes, MessageHeader* header) {
  const MessageHeaderView view(bytes);
  header->authorNumber = view.AuthorNumber();
  // Copied with its padding, so the text outlives `bytes`.
  header->authorName.assign(view.AuthorName());
  header->originNode.assign(view.OriginNode());
  header->subject.assign(view.Subject());
  header->postStatus = view.PostStatus();
  header->postDate.assign(view.PostDate());
  header->postLength = view.PostLength();
}

}  // namespace kudo
