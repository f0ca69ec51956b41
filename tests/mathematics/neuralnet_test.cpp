// The arm-twist networks: built-in weights against forward passes computed independently, the tanh
// saturation, the input packing and the state before loading.
#include "mathematics/neuralnet.h"
#include "support/support.h"

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace mathematics;

namespace {

class NeuralNet : public testsupport::CleanState {};

struct forwardcase {
    float angle, a, b, c, fold, d, e;
    float foutP, foutM;
};

}  // namespace

// Expected outputs computed apart from this code, in double precision from the decimal weight tables.
TEST_F(NeuralNet, ForwardPassesMatchIndependentReference) {
    const forwardcase cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f, 90.0f, 0.0f, 0.0f, -0.9002769f, 0.3887732f},
        {170.0f, 0.5f, -0.3f, 0.8f, 45.0f, 0.2f, -0.7f, 0.8948282f, -0.9034989f},
        {-120.0f, -0.6f, 0.6f, 0.1f, 150.0f, -0.4f, 0.9f, -0.9204054f, 0.9475411f},
        {250.0f, 0.1f, 0.9f, -0.4f, 10.0f, 1.0f, 0.0f, 0.8805959f, -0.3230852f},
    };
    nninit();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.angle);
        nnsetinputs({k.angle, k.a, k.b, k.c, k.fold, k.d, k.e});
        EXPECT_NEAR(nnrunP(), k.foutP, 2e-6);
        EXPECT_NEAR(nnrunM(), k.foutM, 2e-6);
        // Both networks read the same staging inputs: the order of the runs does not matter.
        EXPECT_NEAR(nnrunP(), k.foutP, 2e-6);
    }
}

TEST_F(NeuralNet, RunBeforeLoadingGivesZero) {
    nnsetinputs({30.0f, 0.5f, 0.5f, 0.5f, 90.0f, 0.5f, 0.5f});
    EXPECT_EQ(nnrunP(), 0.0f);
    EXPECT_EQ(nnrunM(), 0.0f);
}

TEST_F(NeuralNet, NeuronSaturatesBeyond33AndIsLinearWithoutFlag) {
    const std::int32_t sizes[4] = {1, 4, 0, 0};
    std::uint8_t flags[3] = {1, 0, 0};
    float w[3][16][16] = {};
    float act[4][16] = {};
    act[0][1] = 1.0f;
    w[0][1][0] = 33.0001f;  // bias only
    w[0][2][0] = -33.0001f;
    w[0][3][0] = 0.0f;
    w[0][4][0] = 0.5f;
    w[0][4][1] = 0.25f;  // 0.5 + 0.25 * 1
    nnlayer(0, sizes, flags, w, act);
    EXPECT_EQ(act[1][1], 1.0f);
    EXPECT_EQ(act[1][2], -1.0f);
    EXPECT_EQ(act[1][3], 0.0f);
    EXPECT_EQ(act[1][4], static_cast<float>(std::tanh(0.75)));
    flags[0] = 0;
    nnlayer(0, sizes, flags, w, act);
    EXPECT_EQ(act[1][1], 33.0001f);
    EXPECT_EQ(act[1][4], 0.75f);
}

TEST_F(NeuralNet, InputPacking) {
    struct foldcase {
        float fold, input6;
    };
    for (const foldcase& k : {foldcase{0.0f, -1.0f}, foldcase{90.0f, 0.0f}, foldcase{180.0f, 1.0f}}) {
        nnsetinputs({0.0f, 0.0f, 0.0f, 0.0f, k.fold, 0.0f, 0.0f});
        EXPECT_EQ(nn.inputs[6], k.input6) << k.fold;
    }
    nnsetinputs({90.0f, 0.1f, 0.2f, 0.3f, 0.0f, 0.7f, 0.8f});
    EXPECT_NEAR(nn.inputs[1], -4.37e-8, 1e-9);  // cosine of the float nearest to pi/2
    EXPECT_EQ(nn.inputs[2], 1.0f);
    EXPECT_EQ(nn.inputs[3], 0.1f);
    EXPECT_EQ(nn.inputs[4], 0.2f);
    EXPECT_EQ(nn.inputs[5], 0.3f);
    EXPECT_EQ(nn.inputs[7], 0.7f);
    EXPECT_EQ(nn.inputs[8], 0.8f);
}

// A run on inputs met before gives the bits a run of its own gives, and a change of any one input is a new
// run: the outputs against passes computed on copies of the loaded networks, over inputs met again and
// again, each also changed in one input by the smallest step.
TEST_F(NeuralNet, RunsOnInputsMetAgainGiveTheirOwnBits) {
    nninit();
    const nnet P = nn.nnetP, M = nn.nnetM;
    const auto own = [](nnet net) {
        for (int k = 1; k <= 8; ++k) net.activations[0][k] = nn.inputs[k];
        nnforward(net.layers, net.sizes, net.flags, net.weights, net.activations);
        return net.activations[3][1];
    };
    const auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<std::array<float, 9>> met;
    for (int i = 0; i < 40; ++i) {
        std::array<float, 9> in{};
        for (int k = 1; k <= 8; ++k) in[k] = unit(rng);
        met.push_back(in);
    }
    for (int round = 0; round < 3; ++round) {
        for (const auto& base : met) {
            for (int changed = 0; changed <= 8; ++changed) {
                std::array<float, 9> in = base;
                if (changed > 0) in[changed] = std::nextafter(in[changed], 2.0f);
                std::memcpy(nn.inputs, in.data(), sizeof nn.inputs);
                EXPECT_TRUE(same(nnrunP(), own(P))) << round << " " << changed;
                EXPECT_TRUE(same(nnrunM(), own(M))) << round << " " << changed;
            }
        }
    }
}
