// Whole runs of the professional edition in-process, in English or Japanese, on motions built for the test:
// the console as UTF-8, the boxes shown and the result.
#pragma once

#include "driver/pipeline.h"
#include "foundation/sjlit.h"
#include "mathematics/types.h"
#include "platform/console.h"
#include "platform/dialog.h"
#include "platform/host.h"
#include "support/support.h"
#include "support/vmdbuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace drivertest {

// A UTF-8 literal as the std::string the console capture gives.
inline std::string u8s(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// A bone key: a position and the x, y, z of a unit rotation (w follows).
inline testsupport::vmdbone key(const char* name, int frame, const mathematics::vec3& pos = {},
                                const mathematics::vec3& rot = {}) {
    testsupport::vmdbone b;
    b.name = name;
    b.frame = frame;
    b.pos[0] = pos.x;
    b.pos[1] = pos.y;
    b.pos[2] = pos.z;
    b.rot[0] = rot.x;
    b.rot[1] = rot.y;
    b.rot[2] = rot.z;
    b.rot[3] = std::sqrt(1.0f - rot.x * rot.x - rot.y * rot.y - rot.z * rot.z);
    return b;
}

// One bone's keys among a motion's, in frame order (keys on one frame in file order).
inline std::vector<testsupport::vmdbone> keysof(const std::vector<testsupport::vmdbone>& all, const std::string& name) {
    std::vector<testsupport::vmdbone> out;
    for (const testsupport::vmdbone& b : all)
        if (b.name == name) out.push_back(b);
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; });
    return out;
}

struct runresult {
    int code = 0;
    std::string out;  // the console, UTF-8
    std::vector<platform::shownbox> boxes;
};

enum class lang { english, japanese, japaneseutf8 };

class DriverRun : public testsupport::CleanState {
protected:
    void TearDown() override {
        testsupport::unsetenv(platform::kLangIdEnv);
        testsupport::unsetenv(platform::kConsoleCpEnv);
        platform::clearscripteddialogs();
        CleanState::TearDown();
    }
    // Runs Tandelio, whose folder is the test's folder, with the arguments.
    runresult convert(std::vector<std::string> args, lang l = lang::english) {
        testsupport::setenv(platform::kLangIdEnv, l == lang::english ? "1033" : "1041");
        testsupport::setenv(platform::kConsoleCpEnv, l == lang::japaneseutf8 ? "65001" : "932");
        args.insert(args.begin(), dir.file("Tandelio"));
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        runresult r;
        testsupport::ConsoleCapture cap;
        r.code = driver::drivermain(static_cast<int>(argv.size()), argv.data());
        r.out = cap.utf8();
        r.boxes = platform::takeshownboxes();
        return r;
    }
    std::string motion(const std::string& name, const std::vector<testsupport::vmdbone>& bones,
                       const std::vector<testsupport::vmdshowik>& showiks = {}) {
        testsupport::vmddesc d;
        d.bones = bones;
        d.showiks = showiks;
        return dir.write(name, testsupport::buildvmd(d));
    }
    // A run on the keys written as the motion `name` (after the options), and the keys it wrote (none, and
    // a failure, when it wrote no motion).
    struct convertedkeys {
        runresult run;
        std::vector<testsupport::vmdbone> after;
    };
    convertedkeys convertmotion(const std::string& name, const std::vector<testsupport::vmdbone>& keys,
                                std::vector<std::string> options, lang l = lang::english) {
        options.push_back(motion(name, keys));
        convertedkeys c{convert(options, l), {}};
        testsupport::parsedvmd out;
        EXPECT_TRUE(output(name, out)) << c.run.out;
        c.after = out.bones;
        return c;
    }
    // The motion written for an input name ("a.vmd" gives a-ret.vmd); false when there is none.
    bool output(const std::string& input, testsupport::parsedvmd& p) {
        const std::string bytes = testsupport::readfile(dir.file(input.substr(0, input.size() - 4) + "-ret.vmd"));
        return !bytes.empty() && testsupport::parsevmd(bytes, p);
    }
    testsupport::TempDir dir;
};

}  // namespace drivertest
