// The help screens (HELP).
//
// The notice page names the rights holder in words of our own: the project
// and its authors.
#include "menu/screens/info/help_screens.h"

#include <array>
#include <vector>

#include "menu/model/menu_state.h"
#include "menu/ui/keys.h"
#include "menu/ui/window.h"

namespace zolt {

namespace {

struct Line {
  int row;
  const char* text;
};

struct Page {
  const char* heading;
  std::vector<Line> lines;
};

const std::array<Page, 4>& pages() {
  static const std::array<Page, 4> all = {{
      {"< 起動部門 >",
       {{11, "アプリケーションの起動　リターン"},
        {12, "ショートカット起動　　　シフト＋Ａ～Ｚ"},
        {13, "ファイル操作の起動　　　ＨＯＭＥ ＣＬＲ"},
        {14, "作業用エディタの起動　　シフト＋ＨＯＭＥ ＣＬＲ"},
        {15, "スクリーンセーバの起動　／"},
        {16, "ドライブ起動　　　　　　Ｆ・１～１０"},
        {17, "ＦＤＤ起動　　　　　　　ＣＴＲＬ＋リターン"},
        {18, "外部コマンド起動　　　　シフト＋Ｆ・１～１０"},
        {19, "シェルの起動　　　　　　シフト＋ＥＳＣ"}}},
      {"< 設定部門 >",
       {{11, "環境設定　　　　　　　　ＴＡＢ"},
        {12, "ＺＯＬＴ画面設定　　　　シフト＋ＢＳ"},
        {13, "外部コマンド設定　　　　シフト＋ＴＡＢ"},
        {14, "アプリ情報設定　　　　　ＩＮＳ"},
        {15, "アプリ情報削除　　　　　ＤＥＬ"},
        {16, "時間指定起動設定　　　　ＢＳ"},
        {17, "時間指定起動切替え　　　＿"},
        {18, "デバイス情報編集　　　　ROLL UP"},
        {19, "デバイス情報設定　　　　ROLL DOWN"},
        {20, "順番入れ替え設定　　　　スペース"}}},
      {"< 確認部門 >",
       {{11, "キー操作確認　　　　　　ＨＥＬＰ"},
        {12, "ショートカット確認　　　シフト＋ＨＥＬＰ"},
        {13, "起動ファイル確認　　　　シフト＋リターン"},
        {14, "ＺＯＬＴ終了確認　　　　ＥＳＣ"}}},
      {"< 著作権・注意 >",
       {{11, "ＺＯＬＴの著作権はＺＯＬＴの作者たちにあります。"},
        {13, "本ソフトウェアの使用により生じたいかなる損害にも"},
        {14, "作者は一切の責任を負いません。"},
        {16, "本ソフトウェアはフリーソフトウェアです。"},
        {17, "無料でお使いいただけます。"}}},
  }};
  return all;
}

void print_page(MenuState& state, const Page& page) {
  Screen& screen = state.host.screen;
  put_text(screen, 9, 17, state.colours.colour_emphasis, page.heading);
  screen.set_text_colour(7);
  for (const Line& line : page.lines) {
    screen.locate(line.row, 17);
    screen.print(line.text);
  }
}

}  // namespace

void show_help(MenuState& state) {
  Screen& screen = state.host.screen;
  draw_window(state, 15, 6, 65, 22, WINDOW_FILL);
  put_text(screen, 6, 15, state.colours.colour_title, "☆ＺＯＬＴヘルプ画面");
  put_text(screen, 22, 38, state.colours.colour_guide, "[←→]:画面切替 / [ESC]:終了");

  int page = 1;
  for (;;) {
    // The rows between the title and the guide are blanked first, so no
    // line of a longer page stays on a shorter one.
    screen.set_text_colour(7);
    clear_area(state, 15, 7, 65, 21);
    print_page(state, pages()[static_cast<std::size_t>(page - 1)]);
    std::string key;
    do {
      key = wait_key(state);
    } while (key != KEY_ESC && key != KEY_RIGHT && key != KEY_LEFT);
    if (key == KEY_ESC) break;
    page = key == KEY_RIGHT ? page % 4 + 1 : (page + 2) % 4 + 1;
  }
  screen.set_text_colour(7);
  clear_area(state, 15, 6, 65, 22);
}

}  // namespace zolt
