#include "platform/screen/screen_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kudo {
namespace {

TEST(ScreenModelTest, ItemThatDoesNotFitStartsOnTheNextRow) {
  struct Case {
    int column;         // where the cursor stands before the item
    std::size_t length; // the item's length
    int row;            // where the item's first character lands
    int firstColumn;
  };
  const Case cases[] = {
      {1, 80, 1, 1},   // a whole row from column 1 fits
      {11, 70, 1, 11}, // exactly the rest of the row fits
      {11, 71, 2, 1},  // one more does not
      {80, 1, 1, 80},  // the last column takes one character
      {80, 2, 2, 1},
  };
  for (const Case& c : cases) {
    ScreenModel screen;
    screen.MoveToColumn(c.column);
    screen.PrintText(std::string(c.length, 'x'));
    SCOPED_TRACE(testing::Message() << "column " << c.column << " length " << c.length);
    EXPECT_EQ(screen.Row(c.row)[c.firstColumn - 1], 'x');
    if (c.firstColumn > 1) {
      EXPECT_EQ(screen.Row(c.row)[c.firstColumn - 2], ' ');
    }
    EXPECT_EQ(screen.RowTrimmed(c.row + 1), "");
  }
}

TEST(ScreenModelTest, ItemLongerThanARowWrapsCharacterByCharacter) {
  ScreenModel screen;
  std::string item;
  for (int i = 0; i < 100; ++i) item += static_cast<char>('A' + i % 26);

  screen.PrintText("ab");
  screen.PrintText(item);  // does not fit: moves on first, then wraps
  EXPECT_EQ(screen.RowTrimmed(1), "ab");
  EXPECT_EQ(screen.Row(2), item.substr(0, 80));
  EXPECT_EQ(screen.RowTrimmed(3), item.substr(80));
  EXPECT_EQ(screen.CursorRow(), 3);
  EXPECT_EQ(screen.CursorColumn(), 21);

  ScreenModel fromColumnOne;
  fromColumnOne.PrintText(item);  // from column 1 it starts in place
  EXPECT_EQ(fromColumnOne.Row(1), item.substr(0, 80));
  EXPECT_EQ(fromColumnOne.RowTrimmed(2), item.substr(80));
}

TEST(ScreenModelTest, CharacterInColumn80KeepsTheCursorOnItsRow) {
  ScreenModel screen;
  screen.PrintText(std::string(80, '.'));
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 80);
  EXPECT_TRUE(screen.WrapPending());

  // A column move stays on the same row (a status line then its mark).
  screen.MoveToColumn(70);
  screen.PrintText("%");
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.Row(1).substr(68, 3), ".%.");

  // Only a further character moves on.
  screen.MoveToColumn(80);
  screen.PrintText("!");
  EXPECT_EQ(screen.CursorRow(), 1);
  screen.PrintText("");  // an empty item prints no character
  EXPECT_EQ(screen.CursorRow(), 1);
  screen.PrintText("z");
  EXPECT_EQ(screen.CursorRow(), 2);
  EXPECT_EQ(screen.RowTrimmed(2), "z");
  EXPECT_EQ(screen.Row(1).back(), '!');
}

TEST(ScreenModelTest, LineEndAfterAFullRowMovesDownOnce) {
  ScreenModel screen;
  screen.PrintText(std::string(80, '\xC4'));
  screen.EndLine();
  EXPECT_EQ(screen.CursorRow(), 2);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_FALSE(screen.WrapPending());
  screen.EndLine();  // an empty line is still a line
  EXPECT_EQ(screen.CursorRow(), 3);
}

TEST(ScreenModelTest, NumberItemIsTheNumberTextAndOneBlankAsOneItem) {
  ScreenModel screen;
  screen.PrintText("n=");
  screen.PrintNumber(" 5");
  screen.PrintNumber("-3");
  EXPECT_EQ(screen.Row(1).substr(0, 10), "n= 5 -3   ");
  EXPECT_EQ(screen.CursorColumn(), 9);

  // Three columns left: " 7" and its blank fit; at four characters the
  // whole item moves to the next row.
  ScreenModel edge;
  edge.MoveToColumn(78);
  edge.PrintNumber(" 7");
  EXPECT_EQ(edge.Row(1).substr(77), " 7 ");
  EXPECT_TRUE(edge.WrapPending());
  edge.MoveToColumn(78);
  edge.PrintNumber(" 10");
  EXPECT_EQ(edge.RowTrimmed(2), " 10");
}

TEST(ScreenModelTest, ColoursStayWithTheirCharacters) {
  ScreenModel screen;
  screen.SetColour(14);
  screen.PrintText("*** ");
  screen.SetColour(12);
  screen.PrintText("Done");
  screen.SetColour(0x1F);  // only the low four bits count
  screen.PrintText("!");
  EXPECT_EQ(screen.ColourAt(1, 1), 14);
  EXPECT_EQ(screen.ColourAt(1, 5), 12);
  EXPECT_EQ(screen.ColourAt(1, 9), 15);
  EXPECT_EQ(screen.Colour(), 15);
  EXPECT_EQ(screen.ColourAt(0, 1), -1);
  EXPECT_EQ(screen.ColourAt(1, 81), -1);
}

void ShowBanner(ScreenModel& screen) {
  screen.Clear();
  for (int r = 1; r <= 6; ++r) {
    screen.PrintText("banner " + std::to_string(r));
    screen.EndLine();
  }
}

TEST(ScreenModelTest, WindowScrollsUnderTheBanner) {
  ScreenModel screen;
  ShowBanner(screen);
  screen.SetStatusWindow();
  EXPECT_EQ(screen.WindowTop(), 7);
  EXPECT_EQ(screen.CursorRow(), 7);
  EXPECT_EQ(screen.CursorColumn(), 1);

  for (int i = 1; i <= 30; ++i) {
    screen.PrintText("line " + std::to_string(i));
    screen.EndLine();
  }
  for (int r = 1; r <= 6; ++r) EXPECT_EQ(screen.RowTrimmed(r), "banner " + std::to_string(r));
  // 19 window rows: the cursor's empty row 25 and lines 13 to 30 above it.
  EXPECT_EQ(screen.RowTrimmed(7), "line 13");
  EXPECT_EQ(screen.RowTrimmed(24), "line 30");
  EXPECT_EQ(screen.RowTrimmed(25), "");
  EXPECT_EQ(screen.CursorRow(), 25);

  // A wrap on the last row scrolls too.
  screen.PrintText(std::string(85, 'w'));
  EXPECT_EQ(screen.Row(24), std::string(80, 'w'));
  EXPECT_EQ(screen.RowTrimmed(25), "wwwww");
  EXPECT_EQ(screen.RowTrimmed(6), "banner 6");
}

TEST(ScreenModelTest, WholeScreenScrollsBeforeTheWindowIsSet) {
  ScreenModel screen;
  for (int i = 1; i <= 26; ++i) {
    screen.PrintText("line " + std::to_string(i));
    screen.EndLine();
  }
  EXPECT_EQ(screen.RowTrimmed(1), "line 3");
  EXPECT_EQ(screen.RowTrimmed(24), "line 26");
}

TEST(ScreenModelTest, ClearTakesTheWholeScreenUntilTheWindowIsSet) {
  ScreenModel screen;
  screen.PrintText("old");
  screen.EndLine();
  ShowBanner(screen);
  EXPECT_EQ(screen.RowTrimmed(1), "banner 1");
  screen.SetStatusWindow();
  screen.PrintText("status");
  screen.EndLine();
  screen.PrintText(std::string(80, 'x'));  // pending wrap on row 8

  screen.Clear();
  EXPECT_EQ(screen.RowTrimmed(6), "banner 6");
  for (int r = 7; r <= 25; ++r) EXPECT_EQ(screen.RowTrimmed(r), "") << r;
  EXPECT_EQ(screen.CursorRow(), 7);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_FALSE(screen.WrapPending());
  screen.PrintText("Creating Bulletin...");
  EXPECT_EQ(screen.RowTrimmed(7), "Creating Bulletin...");
}

TEST(ScreenModelTest, ColumnMovesStayInsideTheRow) {
  ScreenModel screen;
  screen.MoveToColumn(0);
  EXPECT_EQ(screen.CursorColumn(), 1);
  screen.MoveToColumn(200);
  EXPECT_EQ(screen.CursorColumn(), 80);
  EXPECT_FALSE(screen.WrapPending());
  EXPECT_EQ(screen.Row(26), "");
}

TEST(ScreenModelTest, OutputHearsEveryRowTheCursorLeaves) {
  struct Recorder : ScreenOutput {
    std::vector<std::string> events;
    static std::string Text(const ScreenRow& cells) {
      std::string s;
      for (const ScreenCell& c : cells) s += static_cast<char>(c.ch);
      return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    void OnLineEnd(int row, const ScreenRow& cells, bool scrolls) override {
      events.push_back("end " + std::to_string(row) + (scrolls ? " scroll " : " ") + Text(cells));
    }
    void OnRowLeft(int row, const ScreenRow& cells) override {
      events.push_back("left " + std::to_string(row) + " " + Text(cells));
    }
    void OnFinish(int row, const ScreenRow& cells) override {
      events.push_back("finish " + std::to_string(row) + " " + Text(cells));
    }
  } recorder;
  ScreenModel screen(&recorder);
  screen.SetStatusWindow();
  for (int i = 0; i < 19; ++i) screen.EndLine();  // the 19th scrolls
  screen.PrintText("abc");
  screen.Clear();
  screen.PrintText("tail");
  screen.Finish();
  screen.Finish();  // once only

  ASSERT_EQ(recorder.events.size(), 22u);
  EXPECT_EQ(recorder.events[0], "left 1 ");
  EXPECT_EQ(recorder.events[1], "end 7 ");
  EXPECT_EQ(recorder.events[19], "end 25 scroll ");
  EXPECT_EQ(recorder.events[20], "left 25 abc");
  EXPECT_EQ(recorder.events[21], "finish 7 tail");
}

}  // namespace
}  // namespace kudo
