/*
 * Names the speaker behind each channel of a frame and turns such a list into left and right
 * weights for a stereo downmix. setLayout() must run before mix(), which reads the weights it
 * stored and expects one sample per listed speaker. A new layout replaces the old one whole.
 */
#include "engine/StereoMix.h"

#include <cmath>

namespace orlix {

std::vector<Speaker> waveOrder(int channels)
{
    using S = Speaker;
    switch (channels) {
    case 1: return {S::Centre};
    case 2: return {S::Left, S::Right};
    case 3: return {S::Left, S::Right, S::Centre};
    case 4: return {S::Left, S::Right, S::BackLeft, S::BackRight};
    case 5: return {S::Left, S::Right, S::Centre, S::BackLeft, S::BackRight};
    case 6: return {S::Left, S::Right, S::Centre, S::Lfe, S::BackLeft, S::BackRight};
    case 7: return {S::Left, S::Right, S::Centre, S::Lfe, S::BackCentre, S::SideLeft, S::SideRight};
    case 8: return {S::Left, S::Right, S::Centre, S::Lfe, S::BackLeft, S::BackRight, S::SideLeft, S::SideRight};
    default: break;
    }
    // No layout is named for more: left and right by turns.
    std::vector<Speaker> out;
    // Nine channels give five left and four right; zero or fewer give an empty list.
    for (int c = 0; c < channels; ++c)
        out.push_back(c % 2 ? S::Right : S::Left);
    return out;
}

std::vector<Speaker> vorbisOrder(int channels)
{
    using S = Speaker;
    switch (channels) {
    case 3: return {S::Left, S::Centre, S::Right};
    case 5: return {S::Left, S::Centre, S::Right, S::BackLeft, S::BackRight};
    case 6: return {S::Left, S::Centre, S::Right, S::BackLeft, S::BackRight, S::Lfe};
    case 7: return {S::Left, S::Centre, S::Right, S::SideLeft, S::SideRight, S::BackCentre, S::Lfe};
    case 8: return {S::Left, S::Centre, S::Right, S::SideLeft, S::SideRight, S::BackLeft, S::BackRight, S::Lfe};
    // One, two and four channels stand in the same order as in WAV; above eight the alternating
    // list serves here too.
    default: return waveOrder(channels);
    }
}

void StereoMix::setLayout(const std::vector<Speaker>& speakers)
{
    const double h = std::sqrt(0.5);
    left_.assign(speakers.size(), 0.0);
    right_.assign(speakers.size(), 0.0);
    // As a Centre, a lone channel would get 0.707 on each side, and the scaling below never raises
    // a weight; so it is set to full here.
    if (speakers.size() == 1) {
        left_[0] = right_[0] = 1.0;
        return;
    }
    for (std::size_t c = 0; c < speakers.size(); ++c) {
        double l = 0, r = 0;
        switch (speakers[c]) {
        case Speaker::Left: l = 1; break;
        case Speaker::Right: r = 1; break;
        case Speaker::Centre: l = r = h; break;
        case Speaker::Lfe: break;
        case Speaker::BackLeft:
        case Speaker::SideLeft: l = h; break;
        case Speaker::BackRight:
        case Speaker::SideRight: r = h; break;
        case Speaker::BackCentre: l = r = 0.5; break;
        case Speaker::Other: l = r = 0.5; break;
        }
        left_[c] = l;
        right_[c] = r;
    }
    // Every channel at full scale in phase must still fit.
    double sumL = 0, sumR = 0;
    for (std::size_t c = 0; c < speakers.size(); ++c) {
        sumL += left_[c];
        sumR += right_[c];
    }
    // One scale for both sides keeps the balance, and the floor of 1.0 keeps small sums from being
    // boosted. For 5.1 each side sums to 1 + 0.707 + 0.707 = 2.414, so the weights shrink to 0.414
    // of themselves.
    const double scale = 1.0 / std::max({sumL, sumR, 1.0});
    for (std::size_t c = 0; c < speakers.size(); ++c) {
        left_[c] *= scale;
        right_[c] *= scale;
    }
}

} // namespace orlix
