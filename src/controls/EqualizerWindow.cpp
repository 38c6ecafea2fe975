// Placeholder until the equalizer lands.
#include "controls/EqualizerWindow.h"
TForm4* Form4 = nullptr;
TForm4::TForm4(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint) { setWindowTitle("Orlix Equalizer"); }
TSlideBar* TForm4::slider(int) const { return nullptr; }
void TForm4::ApplyEqualizer() {}
void TForm4::CheckBox1Click() {}
void TForm4::GlowLabel1Click() { close(); }
void TForm4::SlideBar1Change() {}
void TForm4::SlideBar2Change() {}
void TForm4::SlideBar3Change() {}
void TForm4::SlideBar4Change() {}
void TForm4::SlideBar5Change() {}
void TForm4::SlideBar6Change() {}
void TForm4::SlideBar7Change() {}
void TForm4::SlideBar8Change() {}
void TForm4::SlideBar9Change() {}
void TForm4::SlideBar10Change() {}
void TForm4::SlideBar11Change() {}
void TForm4::SlideBar12Change() {}
void TForm4::SlideBar13Change() {}
void TForm4::SlideBar14Change() {}
void TForm4::SlideBar15Change() {}
void TForm4::SlideBar16Change() {}
