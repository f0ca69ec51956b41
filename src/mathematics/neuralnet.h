// The two arm-twist networks P and M: fixed 8-8-8-1 feed-forward networks with tanh neurons that vote
// on the direction of an ambiguous forearm twist. Their weights are built in and loaded once by nninit.
#pragma once

#include <cstdint>
#include <vector>

namespace mathematics {

inline constexpr int kNnMaxLayers = 3;   // weight layers in a record
inline constexpr int kNnMaxNeurons = 15;  // neurons in a layer (vectors are indexed from 1)
inline constexpr int kNnWeightCount = 153;

// A network's output for inputs 1..8 by their bits: a run on inputs met lately gives what it gave.
struct nnrecall {
    std::uint32_t key[8] = {};
    bool used = false;
    float out = 0.0f;
};
inline constexpr int kNnRecallBits = 16;

// One network. weights[l][j][0] is the bias of neuron j of weight layer l, weights[l][j][k] (k >= 1) the
// weight of its input k; activations[0] holds the inputs, activations[l + 1] the outputs of layer l (of
// the last run computed: a run recalled computes nothing). The recalls are made when it is loaded.
struct nnet {
    std::int32_t layers = 0;
    std::int32_t sizes[4] = {};
    std::uint8_t flags[kNnMaxLayers] = {};  // non-zero: tanh neurons; 0: linear neurons
    float weights[kNnMaxLayers][16][16] = {};
    float activations[kNnMaxLayers + 1][16] = {};
    std::vector<nnrecall> recalls;
};

// Run-wide state of the networks: both records and the shared input staging (inputs 1..8).
struct nnstate {
    nnet nnetP;
    nnet nnetM;
    float inputs[9] = {};

    void reset() { *this = nnstate{}; }
};

extern nnstate nn;

// The built-in weights, 153 each, in the order layer, neuron, then bias and the eight weights.
extern const float nnweightsP[kNnWeightCount];
extern const float nnweightsM[kNnWeightCount];

// Loads network P, then network M (their recalls empty).
void nninit();
// Set the sizes {8, 8, 8, 1}, the three tanh flags and the weights of the network; return 3, its layer
// count.
int nnloadP(std::uint8_t flags[kNnMaxLayers], std::int32_t sizes[4], float weights[kNnMaxLayers][16][16]);
int nnloadM(std::uint8_t flags[kNnMaxLayers], std::int32_t sizes[4], float weights[kNnMaxLayers][16][16]);
// Computes activations[l + 1][1..sizes[l + 1]] from activations[l][1..sizes[l]].
void nnlayer(int l, const std::int32_t sizes[4], const std::uint8_t flags[kNnMaxLayers],
             const float weights[kNnMaxLayers][16][16], float activations[kNnMaxLayers + 1][16]);
// Runs nnlayer for l = 0 .. layers - 1.
void nnforward(int layers, const std::int32_t sizes[4], const std::uint8_t flags[kNnMaxLayers],
               const float weights[kNnMaxLayers][16][16], float activations[kNnMaxLayers + 1][16]);
// One forearm frame as the networks read it.
struct nnframe {
    float angle;    // the twist angle, degrees
    float a, b, c;  // the reference features
    float fold;     // the elbow fold, degrees
    float d, e;
};
// Packs a frame into the staging inputs: the twist angle as its cosine and sine, a, b, c, the fold
// (0..180 mapped to -1..1), d and e.
void nnsetinputs(const nnframe& f);
// Run network P or M on the staging inputs and return its output in -1..1 (foutP, foutM); 0 before
// nninit. The same inputs give the same output bits, so a run on inputs met lately takes the output it
// gave then (the key insertion and the separation split a key more than once).
float nnrunP();
float nnrunM();

}  // namespace mathematics
