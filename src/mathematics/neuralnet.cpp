#include "mathematics/neuralnet.h"

#include "mathematics/quaternion.h"

#include <cmath>
#include <cstring>

namespace mathematics {

nnstate nn;

namespace {

int loadnet(const float* table, std::uint8_t flags[kNnMaxLayers], std::int32_t sizes[4],
            float weights[kNnMaxLayers][16][16]) {
    static constexpr std::int32_t kSizes[4] = {8, 8, 8, 1};
    for (int i = 0; i < 4; ++i) sizes[i] = kSizes[i];
    for (int l = 0; l < kNnMaxLayers; ++l) flags[l] = 1;
    int at = 0;
    for (int l = 0; l < kNnMaxLayers; ++l)
        for (int j = 1; j <= kSizes[l + 1]; ++j)
            for (int k = 0; k <= kSizes[l]; ++k) weights[l][j][k] = table[at++];
    return kNnMaxLayers;
}

int clampsize(std::int32_t n) { return n < 0 ? 0 : (n > kNnMaxNeurons ? kNnMaxNeurons : n); }

float runnet(nnet& net) {
    if (net.layers <= 0) return 0.0f;  // not loaded yet
    std::uint32_t key[8];
    std::memcpy(key, &nn.inputs[1], sizeof key);
    std::uint64_t h = 0x9E3779B97F4A7C15u;
    for (const std::uint32_t w : key) h = (h ^ w) * 0x100000001B3u;
    if (net.recalls.empty()) net.recalls.resize(std::size_t{1} << kNnRecallBits);
    nnrecall& r = net.recalls[static_cast<std::size_t>((h ^ (h >> 32)) & ((1u << kNnRecallBits) - 1))];
    if (r.used && std::memcmp(r.key, key, sizeof key) == 0) return r.out;
    for (int k = 1; k <= 8; ++k) net.activations[0][k] = nn.inputs[k];
    nnforward(net.layers, net.sizes, net.flags, net.weights, net.activations);
    const int last = net.layers > kNnMaxLayers ? kNnMaxLayers : net.layers;
    const float out = net.activations[last][1];
    std::memcpy(r.key, key, sizeof key);
    r.used = true;
    r.out = out;
    return out;
}

}  // namespace

int nnloadP(std::uint8_t flags[kNnMaxLayers], std::int32_t sizes[4], float weights[kNnMaxLayers][16][16]) {
    return loadnet(nnweightsP, flags, sizes, weights);
}

int nnloadM(std::uint8_t flags[kNnMaxLayers], std::int32_t sizes[4], float weights[kNnMaxLayers][16][16]) {
    return loadnet(nnweightsM, flags, sizes, weights);
}

void nninit() {
    nn.nnetP.recalls.clear();
    nn.nnetM.recalls.clear();
    nn.nnetP.layers = nnloadP(nn.nnetP.flags, nn.nnetP.sizes, nn.nnetP.weights);
    nn.nnetM.layers = nnloadM(nn.nnetM.flags, nn.nnetM.sizes, nn.nnetM.weights);
}

void nnlayer(int l, const std::int32_t sizes[4], const std::uint8_t flags[kNnMaxLayers],
             const float weights[kNnMaxLayers][16][16], float activations[kNnMaxLayers + 1][16]) {
    if (l < 0 || l >= kNnMaxLayers) return;
    const int nin = clampsize(sizes[l]);
    const int nout = clampsize(sizes[l + 1]);
    for (int j = 1; j <= nout; ++j) {
        float sum = weights[l][j][0];
        for (int k = 1; k <= nin; ++k)
            sum = tofloat(static_cast<xfloat>(weights[l][j][k]) * activations[l][k] + sum);
        float out;
        if (flags[l] != 0) {
            if (std::fabs(sum) > 33.0f)
                out = sum < 0.0f ? -1.0f : 1.0f;
            else
                out = tofloat(std::tanh(static_cast<xfloat>(sum)));
        } else {
            out = sum;
        }
        activations[l + 1][j] = out;
    }
}

void nnforward(int layers, const std::int32_t sizes[4], const std::uint8_t flags[kNnMaxLayers],
               const float weights[kNnMaxLayers][16][16], float activations[kNnMaxLayers + 1][16]) {
    if (layers > kNnMaxLayers) layers = kNnMaxLayers;
    for (int l = 0; l < layers; ++l) nnlayer(l, sizes, flags, weights, activations);
}

void nnsetinputs(const nnframe& f) {
    const float r = tofloat(f.angle * (1.0 / 180.0) * 3.14159265359);
    nn.inputs[1] = tofloat(std::cos(static_cast<xfloat>(r)));
    nn.inputs[2] = tofloat(std::sin(static_cast<xfloat>(r)));
    nn.inputs[3] = f.a;
    nn.inputs[4] = f.b;
    nn.inputs[5] = f.c;
    nn.inputs[6] = tofloat(f.fold * (1.0 / 90.0) - 1.0);
    nn.inputs[7] = f.d;
    nn.inputs[8] = f.e;
}

float nnrunP() { return runnet(nn.nnetP); }

float nnrunM() { return runnet(nn.nnetM); }

}  // namespace mathematics
