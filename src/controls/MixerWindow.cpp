// Placeholder until the mixer lands.
#include "controls/MixerWindow.h"
TForm3* Form3 = nullptr;
TForm3::TForm3(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint) { setWindowTitle("Orlix Mixer"); }
void TForm3::SlideBar1Change() {}
void TForm3::SlideBar2Change() {}
void TForm3::SlideBar3Change() {}
void TForm3::CheckBox1Click() {}
void TForm3::GlowLabel1Click() { close(); }
