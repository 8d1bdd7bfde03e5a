#pragma once

#include <string_view>

#include "platform/screen/console.h"
#include "platform/screen/screen_model.h"

namespace kudo {

// A console that keeps the screen in a ScreenModel and shows it through the
// model's output calls: each Console call goes to the model as it stands,
// and a subclass writes to its device from the ScreenOutput calls it
// overrides.
class ModelConsole : public Console, protected ScreenOutput {
 public:
  void Clear() override { model_.Clear(); }
  void SetColour(int colour) override { model_.SetColour(colour); }
  void HideCursor() override { model_.HideCursor(); }
  void MoveToColumn(int column) override { model_.MoveToColumn(column); }
  void SetStatusWindow() override { model_.SetStatusWindow(); }
  void PrintText(std::string_view text) override { model_.PrintText(text); }
  void PrintNumber(std::string_view numberText) override { model_.PrintNumber(numberText); }
  void EndLine() override { model_.EndLine(); }
  void Finish() override { model_.Finish(); }

 protected:
  ScreenModel model_{this};
};

}  // namespace kudo
