#pragma once
// The designed places and sizes of the windows and their controls, in skin
// pixels: windows in screen coordinates, controls in their window's client
// area. The skin generator draws under the same rectangles the windows place
// their controls on, so art and code cannot drift apart.
#include <QPoint>
#include <QRect>
#include <QSize>

namespace orlix::layout {

namespace player {
inline constexpr QPoint kPlace{6, 6};
inline constexpr QSize kSize{464, 269};
inline constexpr QRect ImgBtn1{14, 26, 40, 13};     // close
inline constexpr QRect ImgBtn2{306, 66, 53, 27};    // stop
inline constexpr QRect ImgBtn3{266, 94, 53, 26};    // pause
inline constexpr QRect ImgBtn4{222, 121, 54, 27};   // next
inline constexpr QRect ImgBtn5{167, 148, 53, 26};   // play
inline constexpr QRect ImgBtn6{117, 173, 53, 27};   // previous
inline constexpr QRect ImgBtn7{66, 177, 40, 26};    // playlist
inline constexpr QRect ImgBtn8{22, 159, 40, 27};    // mixer
inline constexpr QRect ImgBtn9{22, 197, 40, 26};    // equalizer
inline constexpr QRect ImgBtn10{287, 18, 100, 37};  // about (hot area)
inline constexpr QRect scrol1{68, 46, 189, 9};
inline constexpr QRect scrol2{58, 58, 219, 9};
inline constexpr QRect total{48, 68, 135, 9};
inline constexpr QRect curent{44, 78, 147, 9};
inline constexpr QRect infotext{202, 65, 79, 21};
inline constexpr QRect slidebar1{40, 90, 215, 7};
inline constexpr QRect Scope1{40, 100, 173, 27};
inline constexpr QRect left{46, 130, 75, 7};
inline constexpr QRect right{126, 130, 75, 7};
// Shuffle and repeat: small lit plates on the top strip, left of the logo.
inline constexpr QRect shuffleMark{64, 27, 62, 12};
inline constexpr QRect repeatMark{130, 27, 76, 12};
} // namespace player

namespace playlist {
inline constexpr QPoint kPlace{445, 186};
inline constexpr QSize kSize{353, 366};
inline constexpr QRect list{28, 28, 299, 243};
inline constexpr QRect RxLabel1{28, 280, 60, 13};
inline constexpr QRect pre{88, 280, 249, 13};
inline constexpr QRect RxLabel3{28, 296, 37, 13};
inline constexpr QRect posle{62, 296, 269, 13};
inline constexpr QRect ImgBtn1{46, 310, 44, 22};    // previous
inline constexpr QRect ImgBtn2{88, 310, 44, 22};    // next
inline constexpr QRect ImgBtn3{132, 310, 45, 22};   // play
inline constexpr QRect ImgBtn4{176, 309, 44, 22};   // pause
inline constexpr QRect ImgBtn5{219, 309, 44, 22};   // stop
inline constexpr QRect ImgBtn6{264, 310, 45, 22};   // add songs
inline constexpr QRect sad{30, 336, 295, 7};
inline constexpr QRect GlowLabel7{332, 14, 7, 13};
} // namespace playlist

namespace mixer {
inline constexpr QPoint kPlace{-24, 363};
inline constexpr QSize kSize{272, 225};
inline constexpr QRect SlideBar1{49, 60, 13, 90};   // master
inline constexpr QRect SlideBar2{80, 61, 13, 90};   // PCM
inline constexpr QRect SlideBar3{120, 149, 96, 14}; // balance
inline constexpr QRect lcd1{44, 41, 22, 11};
inline constexpr QRect lcd2{77, 41, 22, 11};
inline constexpr QRect lcd3{156, 136, 22, 11};
inline constexpr QRect CheckBox1{105, 130, 12, 12};
// The four letters of "Mute", one above the other.
inline constexpr QPoint Label1{105, 71};
inline constexpr QPoint Label2{106, 85};
inline constexpr QPoint Label3{108, 99};
inline constexpr QPoint Label4{106, 113};
inline constexpr QRect GlowLabel1{107, 26, 8, 16};
} // namespace mixer

namespace equalizer {
inline constexpr QPoint kPlace{127, 263};
inline constexpr QSize kSize{476, 134};
inline constexpr int kSliderTop = 24;
inline constexpr QSize kSliderSize{5, 90};
inline constexpr int kSliderLeft[16] = {30, 56, 82, 108, 133, 159, 185, 211,
                                        237, 263, 289, 315, 340, 366, 392, 418};
// SlideBar1 .. SlideBar16, n = 1..16.
constexpr QRect slideBar(int n)
{
    return {kSliderLeft[n - 1], kSliderTop, kSliderSize.width(), kSliderSize.height()};
}
inline constexpr QRect CheckBox1{446, 102, 12, 12};
inline constexpr QRect Label1{446, 60, 13, 20};     // "E"
inline constexpr QRect Label2{444, 76, 15, 20};     // "Q"
inline constexpr QRect GlowLabel1{454, 14, 8, 16};
} // namespace equalizer

namespace about {
inline constexpr QSize kSize{484, 182};
inline constexpr QRect Indicator1{6, 6, 32, 168};
inline constexpr QRect ScrollingCreditsBox1{47, 26, 425, 144};
inline constexpr QRect LedScroll1{47, 6, 425, 27};
// The credits, in the box: left edge and size (the box stacks them).
inline constexpr QRect Label1{9, 0, 58, 13};
inline constexpr QRect Label2{9, 0, 112, 52};
inline constexpr QRect Label3{7, 0, 104, 13};
inline constexpr QRect Label4{9, 0, 339, 39};
inline constexpr QRect Label5{11, 0, 78, 13};
inline constexpr QRect Label6{10, 0, 334, 65};
inline constexpr QRect Label7{10, 0, 59, 13};
inline constexpr QRect Label8{12, 0, 326, 130};
inline constexpr QRect Label9{15, 0, 197, 13};
} // namespace about

} // namespace orlix::layout
