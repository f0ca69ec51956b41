// The macro language, run from memory over small stores built here: each command's result in the
// stores and its console lines, its refusals, and the script reading (encodings, line ends, long lines).
#include "support/support.h"

#include "editing/macro.h"
#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "motion/bzblock.h"
#include "motion/distribute.h"
#include "motion/motionstate.h"
#include "motion/vmdreader.h"
#include "motion/vmdsort.h"
#include "motion/vmdwriter.h"
#include "platform/console.h"
#include "support/vmdbuilder.h"

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using editing::macroencoding;
using motion::mot;
using motion::vmdbonekey;
using motion::vmdmorphkey;

struct bone {
    std::string name;
    int frame;
    float x = 0;  // position x, to tell keys apart
};

struct morph {
    std::string name;
    int frame;
    float value;
};

class Macro : public testsupport::CleanState {
protected:
    // AllVmdBones with the keys given that may hold `capacity` keys (with slots for the keys given, as
    // the reader makes it).
    void setbones(const std::vector<bone>& keys, std::int32_t capacity = 64) {
        ASSERT_TRUE(motion::newbonestore(capacity, static_cast<std::int64_t>(keys.size())));
        for (const bone& b : keys) {
            vmdbonekey k{};
            std::strncpy(k.name, b.name.c_str(), 15);
            k.frame = b.frame;
            k.pos[0] = b.x;
            k.pos[1] = 2.0f;
            k.rot = {0.0f, 0.6f, 0.0f, 0.8f};
            for (int i = 0; i < 64; ++i) k.bz[i] = static_cast<std::uint8_t>(i + 1);
            mot.AllVmdBones[mot.actualnumdat++] = k;
        }
    }
    void setmorphs(const std::vector<morph>& keys) {
        mot.maxmorphframes = 0;
        ASSERT_TRUE(motion::reservemorphs(static_cast<std::int64_t>(keys.size())));
        for (const morph& m : keys) {
            vmdmorphkey k{};
            std::strncpy(k.name, m.name.c_str(), 15);
            k.frame = m.frame;
            k.value = m.value;
            mot.AllVmdMorphs[mot.maxmorphframes++] = k;
        }
    }
    // The stores as (name, frame) lists in list order.
    template <typename K>
    static std::vector<std::pair<std::string, int>> namesof(const K* keys, std::int32_t n) {
        std::vector<std::pair<std::string, int>> v;
        for (std::int32_t i = 0; i < n; ++i)
            v.emplace_back(std::string(keys[i].name, strnlen(keys[i].name, 16)), keys[i].frame);
        return v;
    }
    static std::vector<std::pair<std::string, int>> bones() { return namesof(mot.AllVmdBones.get(), mot.actualnumdat); }
    static std::vector<std::pair<std::string, int>> morphs() {
        return namesof(mot.AllVmdMorphs.get(), mot.maxmorphframes);
    }
    static std::vector<float> values() {
        std::vector<float> v;
        for (std::int32_t i = 0; i < mot.maxmorphframes; ++i) v.push_back(mot.AllVmdMorphs[i].value);
        return v;
    }
    static const vmdbonekey& key(int i) { return mot.AllVmdBones[i]; }

    // Runs a script and returns the console lines after "Commands: \n" (raw bytes).
    static std::string run(const std::string& script, macroencoding enc = macroencoding::sjis) {
        testsupport::ConsoleCapture cap;
        EXPECT_EQ(editing::macrorunmem(script.data(), script.size(), enc), 0);
        const std::string& out = cap.text();
        const std::size_t at = out.find("Commands: \n");
        EXPECT_NE(at, std::string::npos) << out;
        return at == std::string::npos ? out : out.substr(at + 11);
    }
};

using list = std::vector<std::pair<std::string, int>>;

// ---- copy, del, ren ----------------------------------------------------------------------------------

TEST_F(Macro, CopyPutsEachCopyRightAfterItsKeyWithEverythingButTheName) {
    setbones({{"X", 0, 1}, {"A", 0, 2}, {"B", 0, 3}, {"A", 5, 4}});
    const std::string out = run("copy b A b C\n");
    EXPECT_EQ(out, " copy b\"A\"  copy b\"A\" b\"C\" \n    => 2 bone keys copied and inserted. (=> 6) \n");
    EXPECT_EQ(bones(), (list{{"X", 0}, {"A", 0}, {"C", 0}, {"B", 0}, {"A", 5}, {"C", 5}}));
    const vmdbonekey& a = key(1);
    const vmdbonekey& c = key(2);
    EXPECT_EQ(std::memcmp(&a.frame, &c.frame, sizeof(vmdbonekey) - offsetof(vmdbonekey, frame)), 0);
    EXPECT_EQ(std::memcmp(c.name, "C\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16), 0);

    setbones({{"A", 0}, {"A", 5}});
    EXPECT_EQ(run("copy b A b C fr 5\n"),
              " copy b\"A\"  copy b\"A\" b\"C\"  from 5 \n    => 1 bone keys copied and inserted. (=> 3) \n");
    EXPECT_EQ(bones(), (list{{"A", 0}, {"A", 5}, {"C", 5}}));

    setmorphs({{"s", 1, 0.5f}, {"t", 2, 0.1f}, {"s", 3, 0.7f}});
    EXPECT_EQ(run("copy m s m u from 2 to 3\n"),
              " copy m\"s\"  copy m\"s\" m\"u\"  from 2  to 3 \n    => 1 morphs copied and inserted. (=> 4) \n");
    EXPECT_EQ(morphs(), (list{{"s", 1}, {"t", 2}, {"s", 3}, {"u", 3}}));
    EXPECT_EQ(values()[3], 0.7f);
}

TEST_F(Macro, CopyAndInsertStopBeforeTheStoresCapacity) {
    // Bones: at most maxalloc - 2 keys afterwards.
    setbones({{"A", 0}, {"A", 1}, {"B", 0}}, 6);
    EXPECT_NE(run("copy b A b C\n").find("*** Over the limit of maximum number of bone keys 5. \n"), std::string::npos);
    EXPECT_EQ(bones().size(), 3u);
    // A missing name is reported as missing, never as over the limit.
    EXPECT_NE(run("copy b Q b C\n").find("*** Bone name \"Q\" not found in copy. \n"), std::string::npos);
    EXPECT_NE(run("inskey b A = to 5\n").find("    => 1 bone key \"A\" inserted to frame=5. (=> 4) \n"),
              std::string::npos);
    EXPECT_NE(run("inskey b A = to 6\n").find("*** Over the limit of maximum number of bones 7. \n"),
              std::string::npos);
    EXPECT_EQ(bones().size(), 4u);

    // Morphs: at most one key below the store's capacity.
    const std::int32_t cap = editing::macromorphcapacity();
    ASSERT_GT(cap, 2);
    std::vector<morph> many(static_cast<std::size_t>(cap - 2), morph{"f", 0, 0});
    many[0].name = "A";
    setmorphs(many);
    EXPECT_NE(run("copy m A m C\n").find("    => 1 morphs copied and inserted."), std::string::npos);
    EXPECT_EQ(mot.maxmorphframes, cap - 1);
    const std::string over = "*** Over the limit of maximum number of morphs " + std::to_string(cap) + ". \n";
    EXPECT_NE(run("copy m A m D\n").find(over), std::string::npos);
    EXPECT_NE(run("inskey m A = 1 to 9\n").find(over), std::string::npos);
    EXPECT_EQ(mot.maxmorphframes, cap - 1);
}

// A file with more morph keys than the store's first size grows the store; the macro keeps every key and
// its limit follows the store's room.
TEST_F(Macro, AStoreGrownByItsFileKeepsEveryKey) {
    while (motion::morphstorecapacity() <= 32770) ASSERT_TRUE(motion::growmorphstore());
    std::vector<morph> many(32770, morph{"f", 0, 0});
    many[32769].name = "A";
    setmorphs(many);
    EXPECT_NE(run("ren m A m B\n").find("    => 1 morphs \"A\" renamed to \"B\". (=> 32770) \n"), std::string::npos);
    EXPECT_EQ(mot.maxmorphframes, 32770);
    EXPECT_EQ(editing::macromorphcapacity(), motion::morphstorecapacity());
}

// The bone store has slots for the keys it was read with and makes more as copies and insertions arrive:
// every key keeps its place and its values, up to the same limit as before.
TEST_F(Macro, KeysBeyondTheFilesOwnCountKeepTheirPlaces) {
    std::vector<bone> keys;
    for (int f = 0; f < 70; ++f) keys.push_back({"A", f, static_cast<float>(f)});
    setbones(keys, 200);
    ASSERT_LT(mot.bonecapacity, 140);
    EXPECT_NE(run("copy b A b B\n").find("    => 70 bone keys copied and inserted. (=> 140) \n"), std::string::npos);
    EXPECT_NE(run("inskey b A = <5 0 0> (0 0 0 1) to 1000\n").find("inserted to frame=1000. (=> 141) \n"),
              std::string::npos);
    list want;
    for (int f = 0; f < 70; ++f) {
        want.emplace_back("A", f);
        if (f == 69) want.emplace_back("A", 1000);
        want.emplace_back("B", f);
    }
    ASSERT_EQ(bones(), want);
    for (int i = 0; i < 141; ++i) {
        const vmdbonekey& k = key(i);
        EXPECT_EQ(k.pos[0], k.frame == 1000 ? 5.0f : static_cast<float>(k.frame)) << i;
        if (k.frame != 1000) {
            EXPECT_EQ(k.bz[63], 64) << i;
        }
    }
    // Up to maxalloc - 2 keys, as ever: 141 + 71 copies would pass it; 198 keys reach it.
    EXPECT_NE(run("copy b A b C\n").find("*** Over the limit of maximum number of bone keys 212. \n"), std::string::npos);
    EXPECT_NE(run("copy b A b D from 0 to 36\n").find("    => 37 bone keys copied and inserted. (=> 178) \n"),
              std::string::npos);
    EXPECT_NE(run("copy b B b E from 0 to 19\n").find("    => 20 bone keys copied and inserted. (=> 198) \n"),
              std::string::npos);
    EXPECT_NE(run("inskey b A = to 2000\n").find("*** Over the limit of maximum number of bones 201. \n"),
              std::string::npos);
    EXPECT_EQ(mot.actualnumdat, 198);
    EXPECT_LE(mot.bonecapacity, mot.maxalloc);
}

// A motion read from a file and copied by the script to half as many keys again, one bone past a
// channel's 32767: the store grows from the file's own size, and every key, the file's and the copies,
// reaches the converted file.
TEST_F(Macro, CopiesPastTheFilesKeysReachTheConvertedFile) {
    testsupport::vmddesc d;
    for (int f = 0; f < 40000; ++f) {
        testsupport::vmdbone b;
        b.name = f < 20000 ? SJ("左腕") : SJ("右腕");
        b.frame = f;
        b.pos[0] = static_cast<float>(f % 97);
        d.bones.push_back(b);
    }
    const std::string bytes = testsupport::buildvmd(d);
    testsupport::TempDir dir;
    const std::string in = dir.write("in.vmd", bytes), out = dir.file("out.vmd");
    motion::initbonenames();
    testsupport::ConsoleCapture cap;
    ASSERT_EQ(motion::vmdreadtoMEMA(in.c_str()), 0);
    ASSERT_LT(mot.bonecapacity, 60000);
    const std::string script = std::string(SJ("copy b 左腕 b 右腕\n"));
    ASSERT_EQ(editing::macrorunmem(script.data(), script.size(), macroencoding::sjis), 0);
    ASSERT_EQ(mot.actualnumdat, 60000);
    ASSERT_EQ(motion::vmdreadfromMEM(), 0);
    motion::sortchannels();
    ASSERT_EQ(motion::vmdmixcopyA(out.c_str(), in.c_str()), 0);
    EXPECT_NE(cap.text().find(" keys of RightArm beyond 32767 written unconverted. \n"), std::string::npos);
    testsupport::parsedvmd written;
    ASSERT_TRUE(testsupport::parsevmd(testsupport::readfile(out), written));
    // What went in, as (name, frame, x) counts: the file's keys and the script's copies.
    std::map<std::tuple<std::string, int, float>, int> want, got;
    for (std::int32_t i = 0; i < mot.actualnumdat; ++i) {
        const vmdbonekey& k = mot.AllVmdBones[i];
        ++want[{std::string(k.name, strnlen(k.name, 15)), k.frame, k.pos[0]}];
    }
    for (const auto& b : written.bones) ++got[{b.name.substr(0, b.name.find('\0')), b.frame, b.pos[0]}];
    EXPECT_EQ(got, want);
}

TEST_F(Macro, DeleteClosesTheGapInOrder) {
    testsupport::ConsoleCapture quiet;
    setbones({{"A", 0, 3}, {"B", 0}, {"A", 10}, {"C", 0}, {"A", 20}, {"A", 1000000}});
    foundation::opt.Info_displayLevel = 2;
    const std::string out = run("del b A from 0 to 10\n");
    EXPECT_EQ(out,
              " del b\"A\"  from 0  to 10 \n"
              "Bone block 0   frame time = 0  bone name = A  |pos|= 3.60555  rot=  36.9  => (del) \n"
              "Bone block 2   frame time = 10  bone name = A  |pos|= 2  rot=  36.9  => (del) \n"
              "    => 2 bone keys deleted. (=> 4) \n");
    EXPECT_EQ(bones(), (list{{"B", 0}, {"C", 0}, {"A", 20}, {"A", 1000000}}));
    // The default range ends at 999999.
    EXPECT_NE(run("del bA\n").find("    => 1 bone keys deleted. (=> 3) \n"), std::string::npos);
    EXPECT_EQ(bones(), (list{{"B", 0}, {"C", 0}, {"A", 1000000}}));
    EXPECT_NE(run("del b X\n").find("*** Bone name \"X\" not found in del. \n"), std::string::npos);

    setmorphs({{"s", 0, 1}, {"t", 0, 1}, {"s", 4, 1}});
    EXPECT_EQ(run("del m \"s\"\n"), " del m\"s\" \n    => 2 morphs deleted. (=> 1) \n");
    EXPECT_EQ(morphs(), (list{{"t", 0}}));
    // An empty bone name lets del take a morph name after it.
    EXPECT_EQ(run("del b\"\" m t\n"), " del m\"t\" \n    => 1 morphs deleted. (=> 0) \n");
    EXPECT_EQ(run("del b\"\" x\n"), "Syntax: del x \n");
}

TEST_F(Macro, RenameCutsTheNewNameAt15BytesWithoutALoneLeadByte) {
    setbones({{"A", 0}, {"A", 7}, {"B", 7}});
    EXPECT_EQ(run("ren b A b Z fr 5\n"),
              " ren b\"A\" b\"Z\"  from 5 \n    => 1 bone keys \"A\" renamed to \"Z\". (=> 3) \n");
    EXPECT_EQ(bones(), (list{{"A", 0}, {"Z", 7}, {"B", 7}}));

    // 14 bytes, then a double-byte character: the cut at 15 would split it, so it goes whole.
    const std::string longname = std::string("abcdefghijklmn") + SJ("腕");
    setmorphs({{"s", 0, 1}});
    const std::string out = run("ren m s m " + longname + "\n");
    EXPECT_EQ(morphs(), (list{{"abcdefghijklmn", 0}}));
    EXPECT_EQ(mot.AllVmdMorphs[0].name[14], 0);
    EXPECT_NE(out.find("renamed to \"abcdefghijklmn\""), std::string::npos);
    // Half-width katakana are single bytes: fifteen of them are kept.
    setmorphs({{"s", 0, 1}});
    run("ren m s m " + std::string(16, '\xB1') + "\n");
    EXPECT_EQ(morphs(), (list{{std::string(15, '\xB1'), 0}}));

    EXPECT_EQ(run("ren b Q b R\n"), " ren b\"Q\" b\"R\" \n*** Bone name \"Q\" not found in ren. \n");
}

TEST_F(Macro, NamesAreBareOrQuotedAndNeverCutBeforeTheyAreCompared) {
    setmorphs({{"A", 0, 0.1f}, {"A=1", 0, 0.2f}, {"a b", 0, 0.3f}, {"abcdefghijklmno", 0, 0.4f}});
    EXPECT_EQ(run("m A=1\n"), " m\"A=1\" Syntax: m \n");  // the bare name runs to the blank
    EXPECT_EQ(values(), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    run("m \"A\"=0.5\n");
    run("m \"a b\" = 0.6\n");
    run("m abcdefghijklmno = 0.7\n");
    EXPECT_EQ(values(), (std::vector<float>{0.5f, 0.2f, 0.6f, 0.7f}));
    // Sixteen bytes match no key, even though the key holds their first fifteen.
    EXPECT_NE(run("m abcdefghijklmnop = 0.8\n").find("*** Morph name \"abcdefghijklmnop\" not found. \n"),
              std::string::npos);
    EXPECT_NE(run("del m abcdefghijklmnop\n").find("not found in del"), std::string::npos);
    EXPECT_EQ(run("del m \"A\n"), "Err: string end not detected:  \"A \n");
    EXPECT_EQ(mot.maxmorphframes, 4);
}

// ---- a typo never edits more than the line says ------------------------------------------------------

TEST_F(Macro, MalformedRangesAndValuesChangeNothing) {
    struct row {
        std::string line;
        const char* message;
    };
    const std::string arm = SJ("左腕"), elbow = SJ("右ひじ"), vowel = SJ("あ");
    const row rows[] = {
        {"del b A to 30", "Syntax: to 30 \n"},
        {"del b A from x", "Syntax: from x \n"},
        {"del b A fr", "Syntax: fr \n"},
        {"del b A frame 10", "Syntax: frame 10 \n"},
        {"del b A from 10 to", "Syntax: to \n"},
        {"del b A From 10", "Syntax: From 10 \n"},
        {"del b A from 10 TO 20", "Syntax: TO 20 \n"},
        {"del b A from 1.5", "Syntax: from 1.5 \n"},
        {"del b A from 1e3", "Syntax: from 1e3 \n"},
        {"del b A from 2147483648", "\nInteger(long) too Large. \n"},
        {"del b A from 0 to 99999999999999999999", "\nInteger(long) too Large. \n"},
        // Mistyped ranges that read as no range at all would reach every frame of the name.
        {"del b " + arm + " form 0 to 10", "Syntax: form 0 to 10 \n"},
        {"ren b " + arm + " b RA 0 to 10", "Syntax: 0 to 10 \n"},
        {"m " + vowel + " = 0 between 0 and 10", "Syntax: between 0 and 10 \n"},
        {"del b " + elbow + " from 0 - 10", "Syntax: - 10 \n"},
        {"del b A from 0 to 10 x", "Syntax: x \n"},
        {"del b A B", "Syntax: B \n"},
        {"del b \"A\"" + std::string(SJ("　")) + "fr 5", "Syntax: fr 5 \n"},
        {"copy m s m t s", "Syntax: s \n"},
        {"ren b A b B to 3", "Syntax: to 3 \n"},
        {"copy b A b B from", "Syntax: from \n"},
        {"m s *= abc", "Syntax: *= abc \n"},
        {"m s =", "Syntax: = \n"},
        {"m s += inf", "Syntax: += inf \n"},
        {"m s += nan", "Syntax: += nan \n"},
        {"m s = 1e39", "\nReal number too Large. \n"},
        {"m s = 1 from 5 to", "Syntax: to \n"},
        {"m s = 1 fr 5 to 6 7", "Syntax: 7 \n"},
        {"inskey b A = <1, 2, > to 3", "Syntax: > to 3 \n"},
        {"inskey b A = (1, x) to 3", "Syntax: x) to 3 \n"},
        {"inskey b A = <1 2 3>; to 3", "Syntax: ; to 3 \n"},
        {"inskey b A = to x", "Syntax: to x \n"},
        {"inskey b A = to 3 4", "Syntax: 4 \n"},
        {"inskey b A = to 2147483648", "\nInteger(long) too Large. \n"},
        {"inskey b A = to -1", "*** Negative frame -1 refused in inskey. \n"},
        {"inskey b A = [20 20 107 128] to 3", "*** Curve value 128 outside 0..127 refused in inskey. \n"},
        {"inskey b A = [R 0 0 -1 0] to 3", "*** Curve value -1 outside 0..127 refused in inskey. \n"},
        {"inskey m s = to 3", "Syntax: = to 3 \n"},
        {"inskey m s = 1 TO 3", "Syntax: TO 3 \n"},
        {"inskey m s = 1 to 3 from 0", "Syntax: from 0 \n"},
        {"inskey m s = 1 to -5", "*** Negative frame -5 refused in inskey. \n"},
    };
    const list bones0{{"A", 0}, {"A", 5}, {"B", 0}, {arm, 0}, {arm, 20}, {elbow, 0}};
    const list morphs0{{"s", 0}, {"s", 10}, {vowel, 0}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.line);
        setbones({{"A", 0}, {"A", 5}, {"B", 0}, {arm, 0}, {arm, 20}, {elbow, 0}});
        setmorphs({{"s", 0, 0.5f}, {"s", 10, 0.25f}, {vowel, 0, 0.75f}});
        const std::string out = run(r.line + "\n");
        EXPECT_NE(out.find(r.message), std::string::npos) << out;
        EXPECT_EQ(out.find("=>"), std::string::npos) << out;
        EXPECT_EQ(bones(), bones0);
        EXPECT_EQ(morphs(), morphs0);
        EXPECT_EQ(values(), (std::vector<float>{0.5f, 0.25f, 0.75f}));
        for (int i = 0; i < 6; ++i) EXPECT_EQ(key(i).pos[0], 0.0f);
    }
    // What may follow a command: a comment, blanks, ideographic spaces.
    setbones({{"A", 0}, {"A", 5}, {"B", 0}});
    EXPECT_NE(run("del b A from 5 to 5 // the second key\n").find("=> 1 bone keys deleted"), std::string::npos);
    EXPECT_NE(run("del b \"A\" " + std::string(SJ("　")) + "\n").find("=> 1 bone keys deleted"), std::string::npos);
    EXPECT_EQ(bones(), (list{{"B", 0}}));
}

// The messages say what happened, each on the line where it belongs.
TEST_F(Macro, MessagesOfRefusedAndEchoedLines) {
    struct row {
        std::string script;
        macroencoding enc;
        std::string out;
        list after;  // the bone store afterwards
    };
    // A UTF-16 script: every line holds zero bytes, and each is reported once, whatever its line ends.
    const auto utf16 = [](const std::string& text) {
        std::string s = "\xFF\xFE";
        for (char c : text) s += std::string{c, '\0'};
        return s;
    };
    const list whole{{"A", 0}, {"A", 5}};
    const row rows[] = {
        {"inskey b A = [r 1 2 3 4] [x 5 6 7 8] to 3\n", macroencoding::sjis,
         " inskey b\"A\" = crv[R  1   2   3   4] crv[X  5   6   7   8] to 3 \n"
         "    => 1 bone key \"A\" inserted to frame=3. (=> 3) \n",
         {{"A", 0}, {"A", 3}, {"A", 5}}},
        {"del b A from 2147483648\n", macroencoding::sjis, " del b\"A\" \nInteger(long) too Large. \n", whole},
        {"inskey b A = [1 2 3 99999999999]\n", macroencoding::sjis,
         " inskey b\"A\" = crv[1 2 3 \nInteger(long) too Large. \n", whole},
        {"m s = 1e39\n", macroencoding::sjis, " m\"s\" \nReal number too Large. \n", whole},
        {"copy b A b \"\"\n", macroencoding::sjis,
         " copy b\"A\"  copy b\"A\" b\"\" \n*** Empty new name refused in copy. \n", whole},
        {"ren b A b\n", macroencoding::sjis, " ren b\"A\" b\"\" \n*** Empty new name refused in ren. \n", whole},
        {"copy b \"\" b C\n", macroencoding::sjis, "*** Empty name refused in copy. \n", whole},
        {"ren m\n", macroencoding::sjis, "*** Empty name refused in ren. \n", whole},
        {utf16("del b A\r\n"), macroencoding::utf8, "*** Line 1 holds a zero byte: not executed. \n", whole},
        {utf16("del b A\n"), macroencoding::sjis, "*** Line 1 holds a zero byte: not executed. \n", whole},
        {utf16("del b A\r\ndel b A\r\n"), macroencoding::utf8,
         "*** Line 1 holds a zero byte: not executed. \n*** Line 2 holds a zero byte: not executed. \n", whole},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.script);
        setbones({{"A", 0}, {"A", 5}});
        setmorphs({{"s", 0, 0.5f}});
        EXPECT_EQ(run(r.script, r.enc), r.out);
        EXPECT_EQ(bones(), r.after);
        EXPECT_EQ(values(), (std::vector<float>{0.5f}));
    }
}

TEST_F(Macro, ThirtyTwoBitFramesAreTakenWhole) {
    setbones({{"A", -2147483647 - 1}, {"A", 2147483647}, {"A", 5}});
    EXPECT_NE(run("del b A from -2147483648 to -2147483648\n").find("=> 1 bone keys deleted"), std::string::npos);
    EXPECT_NE(run("del b A from 2147483647 to 2147483647\n").find("=> 1 bone keys deleted"), std::string::npos);
    EXPECT_EQ(bones(), (list{{"A", 5}}));
}

// ---- inskey --------------------------------------------------------------------------------------------

TEST_F(Macro, InskeyBoneRotationFromXyzAndTheSignOfW) {
    struct row {
        const char* groups;
        float x, y, z, w;
        const char* echo;
    };
    const float h = static_cast<float>(1.0 / std::sqrt(2.0));
    const row rows[] = {
        {"(0.6, 0, 0, -1)", 0.6f, 0, 0, -0.8f, " inskey b\"A\" = rot( 0.60 0 0 -1.00) to 10 \n"},
        {"(0, 0.6 0 1)", 0, 0.6f, 0, 0.8f, " inskey b\"A\" = rot(0  0.60 0 1) to 10 \n"},
        {"(1, 0, 0, 1)", 1, 0, 0, 0, " inskey b\"A\" = rot( 1.00 0 0 1) to 10 \n"},
        // Longer than 1: brought to length 1 (the plain rule would keep (1, 1, 0, 0), no rotation at all).
        {"(1, 1, 0, 1)", h, h, 0, 0, " inskey b\"A\" = rot( 1.00  1.00 0 1) to 10 \n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.groups);
        setbones({{"B", 0}});
        const std::string out = run(std::string("inskey b A = ") + r.groups + " to 10\n");
        EXPECT_EQ(out.substr(0, out.find('\n') + 1), r.echo);
        ASSERT_EQ(bones(), (list{{"A", 10}, {"B", 0}}));
        const mathematics::quat q = key(0).rot;
        EXPECT_FLOAT_EQ(q.x, r.x);
        EXPECT_FLOAT_EQ(q.y, r.y);
        EXPECT_FLOAT_EQ(q.z, r.z);
        EXPECT_FLOAT_EQ(q.w, r.w);
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-6f);
        EXPECT_EQ(out.find("normalised") != std::string::npos, r.w == 0 && r.x != 1);
    }
}

TEST_F(Macro, InskeyBonePlacesTheKeyAfterTheLastLowerFrameOfItsName) {
    setbones({{"A", 0, 1}, {"B", 0}, {"A", 20, 2}, {"C", 0}});
    EXPECT_EQ(run("inskey b A = <1.5 -2 3> [R 10 20 30 40] to 10\n"),
              " inskey b\"A\" = pos<1.5 -2 3> crv[R 10  20  30  40] to 10 \n"
              "    => 1 bone key \"A\" inserted to frame=10. (=> 5) \n");
    EXPECT_EQ(bones(), (list{{"A", 0}, {"A", 10}, {"B", 0}, {"A", 20}, {"C", 0}}));
    const vmdbonekey& k = key(1);
    EXPECT_EQ(k.pos[0], 1.5f);
    EXPECT_EQ(k.pos[1], -2.0f);
    EXPECT_EQ(k.pos[2], 3.0f);
    EXPECT_EQ(k.rot.w, 1.0f);
    const int want[16] = {20, 20, 20, 10, 20, 20, 20, 20, 107, 107, 107, 30, 107, 107, 107, 40};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(motion::bzparam(k.bz, i), want[i]) << i;
    // The bytes the curve setter leaves come from the key it follows.
    EXPECT_EQ(k.bz[31], key(0).bz[31]);
    EXPECT_EQ(k.bz[63], key(0).bz[63]);

    // A name without keys goes first, with the block of the list's first key.
    run("inskey b D = [1 2 3 4] to 5\n");
    EXPECT_EQ(bones().front(), (std::pair<std::string, int>{"D", 5}));
    for (int c = 0; c < 4; ++c)
        for (int p = 0; p < 4; ++p) EXPECT_EQ(motion::bzparam(key(0).bz, c + 4 * p), p + 1);
    EXPECT_EQ(key(0).bz[63], 64);

    // A key at the frame is rewritten: position, rotation and curves; nothing is added.
    const std::string out = run("inskey b A = <0 0 7> (0, 0, 0.6, 1) to 20\n");
    EXPECT_NE(out.find("    => bone \"A\" already found for frame=20. \n"), std::string::npos) << out;
    ASSERT_EQ(bones().size(), 6u);
    const vmdbonekey& r = key(4);
    EXPECT_EQ(r.frame, 20);
    EXPECT_EQ(r.pos[0], 0.0f);
    EXPECT_EQ(r.pos[2], 7.0f);
    EXPECT_FLOAT_EQ(r.rot.w, 0.8f);
    EXPECT_EQ(motion::bzparam(r.bz, 3), 20);
}

TEST_F(Macro, InskeyGroupsEndAtAnyValueAndTheFrameIsStillRead) {
    setbones({});
    // The closer may follow any value; the target frame after it counts.
    EXPECT_EQ(run("inskey b A = <1> to 10\n"),
              " inskey b\"A\" = pos<1 > to 10 \n    => 1 bone key \"A\" inserted to frame=10. (=> 1) \n");
    EXPECT_EQ(key(0).pos[0], 1.0f);
    EXPECT_EQ(key(0).pos[1], 0.0f);
    // An empty list starts from a zero block.
    for (int i : {31, 46, 47, 61, 62, 63}) EXPECT_EQ(key(0).bz[i], 0) << i;
    // A partial all-curves group sets its values on every curve and keeps the rest.
    run("inskey b A = [R 1 2 3 4] [ 9, 8 to 10\n");
    const int want[16] = {9, 9, 9, 9, 8, 8, 8, 8, 107, 107, 107, 3, 107, 107, 107, 4};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(motion::bzparam(key(0).bz, i), want[i]) << i;
    // Without a target frame the key goes to frame 0; a comment may follow.
    run("inskey b A = // no frame\n");
    EXPECT_EQ(bones(), (list{{"A", 0}, {"A", 10}}));
}

TEST_F(Macro, InskeyMorphInsertsOrRewrites) {
    setmorphs({{"s", 0, 0.1f}, {"t", 5, 0.2f}, {"s", 9, 0.3f}});
    EXPECT_EQ(run("inskey m s = 0.75 to 4\n"),
              " inskey m\"s\" = 0.75 to 4 \n    => 1 morph key \"s\" inserted to frame=4. (=> 4) \n");
    EXPECT_EQ(morphs(), (list{{"s", 0}, {"s", 4}, {"t", 5}, {"s", 9}}));
    EXPECT_EQ(run("inskey m s = 1 to 9\n"),
              " inskey m\"s\" = 1 to 9 \n    => morph \"s\" already found for frame=9. \n       rewrited to 1. \n");
    EXPECT_EQ(values(), (std::vector<float>{0.1f, 0.75f, 0.2f, 1.0f}));
    run("inskey m u = 0.5\n");
    EXPECT_EQ(morphs().front(), (std::pair<std::string, int>{"u", 0}));
    EXPECT_EQ(run("inskey x s = 1\n"), "Syntax: inskey x s = 1 \n");
    EXPECT_EQ(run("inskey m \"\" = 1\n"), "Syntax: inskey = 1 \n");
    EXPECT_EQ(run("inskey m s 1\n"), " inskey m\"s\" Syntax: inskey m\"s\" 1 \n");
}

// Runs of inskey lines, with other commands between them, give what inserting line by line into the list
// gives: each key right after the last key of its name with an earlier frame (first when there is none),
// its free interpolation bytes from the key it follows (from the first key when it goes first), a key
// already on its frame rewritten in every copy. A plain model of the list says what that is.
TEST_F(Macro, InskeyRunsGiveWhatInsertingLineByLineGives) {
    struct modelkey {
        std::string name;
        int frame;
        float x;
        std::uint8_t free;  // bz[31], left by the curve setter
    };
    const auto inskey = [](std::vector<modelkey>& v, const std::string& name, int frame, float x) {
        bool found = false;
        for (modelkey& k : v)
            if (k.name == name && k.frame == frame) {
                k.x = x;
                found = true;
            }
        if (found) return;
        std::size_t at = 0;
        for (std::size_t i = v.size(); i-- > 0;)
            if (v[i].name == name && v[i].frame < frame) {
                at = i + 1;
                break;
            }
        const std::uint8_t free = v.empty() ? 0 : v[at > 0 ? at - 1 : 0].free;
        v.insert(v.begin() + static_cast<std::ptrdiff_t>(at), modelkey{name, frame, x, free});
    };
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        const std::string names[] = {"A", "B", "C", "D", "E"};
        std::vector<bone> start;
        std::vector<modelkey> model;
        for (int i = 0, n = pick(12); i < n; ++i) {
            start.push_back({names[pick(4)], pick(20), static_cast<float>(i)});
            model.push_back({start.back().name, start.back().frame, start.back().x, static_cast<std::uint8_t>(100 + i)});
        }
        setbones(start, 4096);
        for (std::size_t i = 0; i < start.size(); ++i) mot.AllVmdBones[i].bz[31] = static_cast<std::uint8_t>(100 + i);
        std::vector<morph> morphstart = {{"s", 3, 0.5f}, {"t", 1, 0.5f}};
        setmorphs(morphstart);
        std::vector<std::pair<std::string, int>> morphmodel = {{"s", 3}, {"t", 1}};
        std::string script;
        for (int line = 0; line < 300; ++line) {
            const std::string name = names[pick(5)];
            const int frame = pick(30);
            const int what = pick(20);
            if (what == 0) {
                script += "copy b " + name + " b F\n";
                for (std::size_t i = model.size(); i-- > 0;)
                    if (model[i].name == name) {
                        modelkey c = model[i];
                        c.name = "F";
                        model.insert(model.begin() + static_cast<std::ptrdiff_t>(i) + 1, c);
                    }
            } else if (what == 1) {
                script += "del b " + name + " from 5 to 9\n";
                std::erase_if(model, [&](const modelkey& k) { return k.name == name && k.frame >= 5 && k.frame <= 9; });
            } else if (what == 2) {
                script += "inskey m " + name + " = 0.25 to " + std::to_string(frame) + "\n";
                bool found = false;
                for (const auto& m : morphmodel) found = found || (m.first == name && m.second == frame);
                if (!found) {
                    std::size_t at = 0;
                    for (std::size_t i = morphmodel.size(); i-- > 0;)
                        if (morphmodel[i].first == name && morphmodel[i].second < frame) {
                            at = i + 1;
                            break;
                        }
                    morphmodel.insert(morphmodel.begin() + static_cast<std::ptrdiff_t>(at), {name, frame});
                }
            } else {
                script += "inskey b " + name + " = <" + std::to_string(1000 + line) + "> to " + std::to_string(frame) + "\n";
                inskey(model, name, frame, static_cast<float>(1000 + line));
            }
        }
        run(script);
        ASSERT_EQ(mot.actualnumdat, static_cast<std::int32_t>(model.size()));
        for (std::size_t i = 0; i < model.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(std::string(key(static_cast<int>(i)).name), model[i].name);
            EXPECT_EQ(key(static_cast<int>(i)).frame, model[i].frame);
            EXPECT_EQ(key(static_cast<int>(i)).pos[0], model[i].x);
            EXPECT_EQ(key(static_cast<int>(i)).bz[31], model[i].free);
        }
        EXPECT_EQ(morphs(), morphmodel);
    }
}

// ---- morph values ----------------------------------------------------------------------------------------

TEST_F(Macro, MorphOperatorsOnTheKeysInRange) {
    struct row {
        const char* op;
        float v;
        std::vector<float> after;
        const char* result;
    };
    // Keys: 0.2 at frame 0, 0.6 at frame 10, 0.4 at frame 20 (outside "from 0 to 10").
    const row rows[] = {
        {"=", 0.5f, {0.5f, 0.5f, 0.4f}, "    => 2 morph values set to new value (0.5) (=> 4) \n"},
        {"_=", 0.5f, {0.5f, 0.6f, 0.4f}, "    => 1 morph values bottom-limited to 0.5. (=> 4) \n"},
        {"~=", 0.5f, {0.2f, 0.5f, 0.4f}, "    => 1 morph values top-limited to 0.5. (=> 4) \n"},
        {"*=", 2.0f, {0.4f, 1.2f, 0.4f}, "    => 2 morph values multiplied by 2. (=> 4) \n"},
        {"/=", 4.0f, {0.05f, 0.15f, 0.4f}, "    => 2 morph values divided by 4. (=> 4) \n"},
        {"+=", 0.25f, {0.45f, 0.85f, 0.4f}, "    => 2 morph values increased by 0.25. (=> 4) \n"},
        {"-=", 0.25f, {-0.05f, 0.35f, 0.4f}, "    => 2 morph values decreased by 0.25. (=> 4) \n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.op);
        setmorphs({{"s", 0, 0.2f}, {"s", 10, 0.6f}, {"t", 10, 9.0f}, {"s", 20, 0.4f}});
        char v[32];
        std::snprintf(v, sizeof v, "%g", static_cast<double>(r.v));
        const std::string out = run(std::string("m s ") + r.op + " " + v + " from 0 to 10\n");
        EXPECT_EQ(out.substr(0, out.find('\n') + 1), std::string(" m\"s\" ") + r.op + " " + v + " from 0 to 10 \n");
        EXPECT_NE(out.find(r.result), std::string::npos) << out;
        const std::vector<float> got = values();
        EXPECT_FLOAT_EQ(got[0], r.after[0]);
        EXPECT_FLOAT_EQ(got[1], r.after[1]);
        EXPECT_EQ(got[2], 9.0f);
        EXPECT_FLOAT_EQ(got[3], r.after[2]);
    }
    // The report lines of the keys changed.
    setmorphs({{"s", 0, 0.2f}, {"s", 10, 0.6f}});
    EXPECT_EQ(run("m s *= 2 fr 10\n"),
              " m\"s\" *= 2 from 10 \n   frame time = 10   morph name = s   value = 0.6  => 1.2 \n"
              "    => 1 morph values multiplied by 2. (=> 2) \n");
}

TEST_F(Macro, MorphChangesOfAMillionthAreStoredButNotReported) {
    setmorphs({{"s", 0, 0.5f}, {"s", 1, 0.25f}});
    EXPECT_EQ(run("m s += 0.0000005\n"), " m\"s\" += 5e-07 \n    => no morph value changed. \n");
    const double d = static_cast<double>(5e-7f);
    EXPECT_EQ(values(), (std::vector<float>{static_cast<float>(0.5 + d), static_cast<float>(0.25 + d)}));
    // "=" reports every key in range, changed or not.
    EXPECT_NE(run("m s = 0.25\n").find("    => 2 morph values set to new value (0.25) (=> 2) \n"), std::string::npos);
    // Keys of the name all outside the range: found, nothing changed.
    EXPECT_NE(run("m s = 1 from 5\n").find("    => no morph value changed. \n"), std::string::npos);
    EXPECT_NE(run("m q = 1\n").find("*** Morph name \"q\" not found. \n"), std::string::npos);
}

TEST_F(Macro, MorphResultsThatAreNotFiniteAreRefused) {
    for (const char* line : {"m s /= 0 fr 0", "m s /= 0 fr 1", "m s *= 2e38"}) {
        SCOPED_TRACE(line);
        setmorphs({{"s", 0, 0.0f}, {"s", 1, -3.0f}});
        const std::string out = run(std::string(line) + "\n");
        EXPECT_NE(out.find("would not be finite: no morph value changed. \n"), std::string::npos) << out;
        EXPECT_EQ(values(), (std::vector<float>{0.0f, -3.0f}));
    }
}

// ---- lines and scripts -----------------------------------------------------------------------------------

TEST_F(Macro, KeywordsInAnyCaseAndUnrecognisedLines) {
    setbones({{"A", 0}, {"B", 0}});
    EXPECT_EQ(run("COPY b A b C\nDel b B\n\t INSKEY b B = to 3\nRen b C b D\n// del b A\n"),
              " copy b\"A\"  copy b\"A\" b\"C\" \n    => 1 bone keys copied and inserted. (=> 3) \n"
              " del b\"B\" \n    => 1 bone keys deleted. (=> 2) \n"
              " inskey b\"B\" = to 3 \n    => 1 bone key \"B\" inserted to frame=3. (=> 3) \n"
              " ren b\"C\" b\"D\" \n    => 1 bone keys \"C\" renamed to \"D\". (=> 3) \n");
    EXPECT_EQ(bones(), (list{{"B", 3}, {"A", 0}, {"D", 0}}));

    struct row {
        std::string line;
        std::string out;
    };
    const row rows[] = {
        {"M s = 1", "4D(M) Syntax: M s = 1 \n"},
        {"x", "78(x) Syntax: x \n"},
        {"delete b A", "Syntax: del ete b A \n"},
        {"copy x A", "Syntax: copy x A \n"},
        {"ren q", "Syntax: renq \n"},
        {"copy b A m C", " copy b\"A\" Syntax: copy b\"A\" m C \n"},
        {"ren m A b C", "Syntax: ren m\"A\" b C \n"},
        {"m", "Syntax: m \n"},
        {"m \"\" = 1", "Syntax: m= 1 \n3D(=) Syntax: = 1 \n"},
        {"    ", ""},
        {"\x1E", ""},
        {"\x1E del b A", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.line);
        setbones({{"A", 0}});
        setmorphs({{"s", 0, 0.5f}});
        EXPECT_EQ(run(r.line + "\n"), r.out);
        EXPECT_EQ(bones(), (list{{"A", 0}}));
        EXPECT_EQ(values(), (std::vector<float>{0.5f}));
    }
    // Leading ideographic spaces are skipped like blanks.
    EXPECT_NE(run(std::string(SJ("　　")) + "del b A\n").find("=> 1 bone keys deleted"), std::string::npos);
}

TEST_F(Macro, LineEndsByteOrderMarkAndTheLastLine) {
    setbones({{"A", 0}, {"B", 0}, {"C", 0}, {"D", 0}, {"E", 0}});
    // CR, LF, 0x1A and runs of them end lines; the last line needs no line end.
    run("del b A\rdel b B\r\n\r\ndel b C\x1A" "del b D\n\n\ndel b E");
    EXPECT_TRUE(bones().empty());

    setbones({{"A", 0}, {"B", 0}});
    run("\xEF\xBB\xBF" "del b A\n", macroencoding::utf8);
    EXPECT_EQ(bones(), (list{{"B", 0}}));
    // Only at the start of the script.
    EXPECT_EQ(run("del b X\n\xEF\xBB\xBF" "del b B\n", macroencoding::utf8),
              " del b\"X\" \n*** Bone name \"X\" not found in del. \n3F(?) Syntax: ?del b B \n");
}

TEST_F(Macro, ALineLongerThan253BytesIsNotRun) {
    // Blanks push the range of the command past the cut: run cut short, it would delete every key of A.
    setbones({{"A", 0}, {"A", 5}, {"B", 0}});
    const std::string longdel = "del b A" + std::string(250, ' ') + "from 5 to 5";
    // A comment whose rest, read as a line of its own, would delete B.
    const std::string longcomment = "//" + std::string(251, 'x') + "del b B";
    const std::string out = run(longdel + "\n" + longcomment + "\ndel b A from 0 to 0\n");
    EXPECT_EQ(out,
              "*** Line 1 is longer than 253 bytes: not executed. \n"
              " del b\"A\"  from 0  to 0 \n    => 1 bone keys deleted. (=> 2) \n");
    EXPECT_EQ(bones(), (list{{"A", 5}, {"B", 0}}));

    // A zero byte would hide the rest of the line.
    setbones({{"A", 0}, {"A", 5}});
    EXPECT_EQ(run(std::string("del b A\0 from 5 to 5\n", 21)), "*** Line 1 holds a zero byte: not executed. \n");
    EXPECT_EQ(bones().size(), 2u);

    // 253 bytes are a line; the trailing blanks go.
    setbones({{"A", 0}, {"B", 0}});
    EXPECT_NE(run("del b A" + std::string(246, ' ') + "\n").find("=> 1 bone keys deleted"), std::string::npos);
    EXPECT_EQ(bones(), (list{{"B", 0}}));

    // In UTF-8 the limit counts the file's bytes; a long Japanese comment passes silently.
    std::string comment = "// ";
    for (int i = 0; i < 100; ++i) comment += reinterpret_cast<const char*>(u8"あ");
    EXPECT_EQ(run(comment + "\ndel b B", macroencoding::utf8), " del b\"B\" \n    => 1 bone keys deleted. (=> 0) \n");
}

TEST_F(Macro, ShiftJisAndUtf8ScriptsNameTheSameKeys) {
    const std::string arm = SJ("左腕"), right = SJ("右腕"), smile = SJ("笑い");
    const auto script = [](bool utf8) {
        const char8_t* u = u8"// 左腕を右腕に\n"
                           u8"ren b 左腕 b 右腕 from 0 to 10\n"
                           u8"copy b \"右腕\" b ひじ\n"
                           u8"m 笑い *= 0.5\n"
                           u8"inskey m \"笑い\" = 1 to 7\n"
                           u8"　del b 左腕\n";
        return utf8 ? std::string(reinterpret_cast<const char*>(u)) : std::string(foundation::sjlit(u));
    };
    std::vector<std::pair<std::string, int>> results[2];
    std::vector<float> morphvalues[2];
    for (int enc = 0; enc < 2; ++enc) {
        setbones({{arm, 0}, {arm, 20}, {"B", 0}});
        setmorphs({{smile, 0, 0.5f}, {smile, 9, 1.0f}});
        run(script(enc == 1), enc == 1 ? macroencoding::utf8 : macroencoding::sjis);
        results[enc] = bones();
        for (const auto& m : morphs()) results[enc].push_back(m);
        morphvalues[enc] = values();
    }
    EXPECT_EQ(results[0], (list{{right, 0}, {SJ("ひじ"), 0}, {"B", 0}, {smile, 0}, {smile, 7}, {smile, 9}}));
    EXPECT_EQ(results[1], results[0]);
    EXPECT_EQ(morphvalues[0], (std::vector<float>{0.25f, 1.0f, 0.5f}));
    EXPECT_EQ(morphvalues[1], morphvalues[0]);
}

TEST_F(Macro, SyntaxMessagesShowTheLineInTheConsolesEncoding) {
    const std::string line = std::string("X ") + SJ("左腕") + "\n";
    foundation::run.conoutcp = 65001;
    EXPECT_EQ(run(line), std::string("58(X) Syntax: X ") + reinterpret_cast<const char*>(u8"左腕") + " \n");
    foundation::run.jpui = -1;
    foundation::run.sjiscon = -1;
    EXPECT_EQ(run(line), "58(X) Syntax: " + line.substr(0, line.size() - 1) + " \n");
    foundation::run.reset();
    EXPECT_EQ(run(line), "58(X) Syntax: " + line.substr(0, line.size() - 1) + " \n");
}

TEST_F(Macro, FilesAreTakenAsUtf8OrShiftJisAndAMissingFileIsMinusOne) {
    testsupport::TempDir dir;
    setmorphs({{SJ("笑い"), 0, 0.5f}});
    foundation::opt.Info_displayLevel = 1;
    const std::string u = dir.write("u.ini", reinterpret_cast<const char*>(u8"m 笑い = 0.25\n"));
    testsupport::ConsoleCapture cap;
    EXPECT_EQ(editing::macrorunA(u.c_str()), 0);
    EXPECT_EQ(values(), (std::vector<float>{0.25f}));
    const std::string sj = dir.write("s.ini", std::string("m ") + SJ("笑い") + " = 0.75\n");
    const std::u16string wide(sj.begin(), sj.end());  // an ASCII path
    EXPECT_EQ(editing::macrorunW(wide.c_str()), 0);
    EXPECT_EQ(values(), (std::vector<float>{0.75f}));
    const std::string missing = dir.file("none.ini");
    EXPECT_EQ(editing::macrorunA(missing.c_str()), -1);
    const std::string& out = cap.text();
    EXPECT_NE(out.find("Checking : " + u + " \nReading (UTF-8): " + u + " \n=== Original morph data: (1) === \n"
                       "   frame time = 0   morph name = " + SJ("笑い") + "       value = 0.5 \n"
                       "=== Original morph data (end) (total 1) === \nCommands: \n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Checking :  \nReading (SJIS) :  \n"), std::string::npos) << out;
    EXPECT_NE(out.find("Checking : " + missing + " \nCannot open " + missing + " .\nReading (UTF-8): " + missing +
                       " \n"),
              std::string::npos)
        << out;
}

// Edits undone by their inverse leave a real motion's stores exactly as they were read.
TEST_F(Macro, CopyThenDeleteAndRenameTwiceKeepARealMotion) {
    const std::string path = testsupport::testdata_vmd("vmdgadgets_gunner.vmd");
    SKIP_WITHOUT_TESTDATA(path, "vmdgadgets_gunner.vmd");
    {
        testsupport::ConsoleCapture quiet;
        ASSERT_EQ(motion::vmdreadtoMEMA(path.c_str()), 0);
    }
    ASSERT_GT(mot.actualnumdat, 0);
    ASSERT_GT(mot.maxmorphframes, 0);
    const std::vector<vmdbonekey> bones0(&mot.AllVmdBones[0], &mot.AllVmdBones[0] + mot.actualnumdat);
    const std::vector<vmdmorphkey> morphs0(&mot.AllVmdMorphs[0], &mot.AllVmdMorphs[0] + mot.maxmorphframes);
    const std::string bone(bones0[0].name, strnlen(bones0[0].name, 15));
    const std::string morph(morphs0[0].name, strnlen(morphs0[0].name, 15));
    const std::string script = "copy b \"" + bone + "\" b \"zz copy\"\n" + "del b \"zz copy\"\n" + "ren m \"" + morph +
                               "\" m \"zz\" from 0 to 500\n" + "ren m zz m \"" + morph + "\"\n" + "m \"" + morph +
                               "\" *= 4\n" + "m \"" + morph + "\" /= 4\n";
    const std::string out = run(script);
    EXPECT_EQ(out.find("***"), std::string::npos) << out;
    ASSERT_EQ(mot.actualnumdat, static_cast<std::int32_t>(bones0.size()));
    ASSERT_EQ(mot.maxmorphframes, static_cast<std::int32_t>(morphs0.size()));
    EXPECT_EQ(std::memcmp(bones0.data(), &mot.AllVmdBones[0], bones0.size() * sizeof(vmdbonekey)), 0);
    for (std::size_t i = 0; i < morphs0.size(); ++i) {
        EXPECT_EQ(std::memcmp(morphs0[i].name, mot.AllVmdMorphs[i].name, strnlen(morphs0[i].name, 15)), 0) << i;
        EXPECT_EQ(morphs0[i].frame, mot.AllVmdMorphs[i].frame);
        EXPECT_EQ(morphs0[i].value, mot.AllVmdMorphs[i].value);
    }
}

}  // namespace
