#pragma once

#include <string>
#include <string_view>

namespace kudo {

// Text the program writes but does not make: a caller's user name, the
// subject and author of a post, the board's name, a path from the board's
// files, a link's target, a host path. Such text can hold control bytes,
// which on a reader's terminal move the cursor, clear the screen, start an
// escape sequence or end a line, and in a DOS file (Ctrl-Z) end the file.
// These are the two forms in which the program writes it.

// For the files callers and other programs read (the bulletin, KUDO.LOG),
// in code page 437: each byte from 0 to 31 becomes '?', one byte for one,
// so that a field keeps its width and no text ends a line or brings in a
// colour code (the byte 3) of its own. Every other byte stays: 127 to 255
// are characters that code page 437 shows as such.
void AppendPrintable(std::string& out, std::string_view text);
std::string Printable(std::string_view text);

// For the sysop's terminal (standard error, the dry run's preview), in
// UTF-8: each control character is shown in caret notation, as `cat -v`
// and `less` show it, so that the line stays one line of plain text:
// "^@" to "^_" for 0x00 to 0x1F (ESC "^[", BEL "^G", CR "^M", LF "^J"),
// "^?" for DEL, and "M-^@" to "M-^_" for the C1 controls U+0080 to U+009F.
// Every other character is shown as itself; a caret or a backslash of the
// text is left as it stands.

// Board text (a name or path from the board's files) is code page 437: its
// bytes 0x00 to 0x1F and 0x7F are controls, every other byte is the
// character code page 437 shows for it (never a C1 control).
void AppendBoardTextForSysop(std::string& utf8, std::string_view cp437);
std::string BoardTextForSysop(std::string_view cp437);

// Host text (a path from the operating system, a system message) is raw
// bytes: UTF-8 where they are valid UTF-8, whose C0, DEL and C1 characters
// are controls; a byte that is not part of valid UTF-8 is shown as its code
// page 437 character, as in board text.
void AppendHostTextForSysop(std::string& utf8, std::string_view host);
std::string HostTextForSysop(std::string_view host);

}  // namespace kudo
