// docs/options.md against the option table: every keyword the program takes has its line there and no
// line names a keyword it does not take; a keyword one source alone knows says so; and the default and
// the range a line gives are the ones the program starts with and tests (a range said to hold on the
// command line too, on both sources).
#include "config/optionset.h"
#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "motion/motionstate.h"
#include "platform/textconv.h"
#include "support/support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using config::optiondesc;
using config::valuekind;

// One table line of the document: | `-KEY` | value | range | default | what it does |
struct docline {
    std::string value, range, deflt, what;
};

std::map<std::string, docline> doclines() {
    std::map<std::string, docline> lines;
    std::istringstream in(testsupport::readfile(std::string(VMDCONV_SOURCE_DIR) + "/docs/options.md"));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("| `-", 0) != 0) continue;
        std::vector<std::string> cells;
        std::size_t at = 1;
        for (std::size_t bar; (bar = line.find(" |", at)) != std::string::npos; at = bar + 2)
            cells.push_back(line.substr(at + 1, bar - at - 1));
        if (cells.size() != 5) {
            ADD_FAILURE() << "not five columns: " << line;
            continue;
        }
        std::string key = cells[0].substr(2, cells[0].find('`', 2) - 2);
        EXPECT_EQ(lines.count(key), 0u) << key << " has two lines";
        lines[key] = {cells[1], cells[2], cells[3], cells[4]};
    }
    return lines;
}

std::vector<const optiondesc*> table() {
    std::size_t n = 0;
    const optiondesc* t = config::optiontable(&n);
    std::vector<const optiondesc*> all;
    for (std::size_t i = 0; i < n; ++i) all.push_back(&t[i]);
    return all;
}

// A bound as the document writes it: whole numbers without a decimal point or exponent.
std::string bound(double v) {
    char text[32];
    if (v == std::floor(v) && std::fabs(v) < 1e9)
        std::snprintf(text, sizeof text, "%.0f", v);
    else
        std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// The value a setting starts a run with, read as its echo reads it (bytes signed).
double startvalue(const config::settingref& r) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&foundation::opt) + r.offset;
    switch (r.type) {
        case config::fieldtype::u8:
        case config::fieldtype::i8: return static_cast<std::int8_t>(*p);
        case config::fieldtype::i32: {
            std::int32_t v = 0;
            std::memcpy(&v, p, 4);
            return v;
        }
        case config::fieldtype::f32: {
            float v = 0;
            std::memcpy(&v, p, 4);
            return v;
        }
        case config::fieldtype::none: break;
    }
    return 0;
}

class OptionsDocument : public testsupport::CleanState {};

TEST_F(OptionsDocument, EveryKeywordHasItsLineAndEveryLineAKeyword) {
    const std::map<std::string, docline> doc = doclines();
    std::map<std::string, std::vector<const optiondesc*>> bykeyword;
    for (const optiondesc* d : table()) bykeyword[d->keyword].push_back(d);
    for (const auto& [keyword, descs] : bykeyword) {
        const auto line = doc.find(keyword);
        if (line == doc.end()) {
            ADD_FAILURE() << "-" << keyword << " is not in docs/options.md";
            continue;
        }
        bool file = false, cmdline = false;
        for (const optiondesc* d : descs) {
            // A keyword the option files read only to refuse is not one they know.
            file = file || (d->src[0].known && d->kind != valuekind::dropint);
            cmdline = cmdline || d->src[1].known;
        }
        const std::string& what = line->second.what;
        EXPECT_EQ(what.find("command line only") != std::string::npos, cmdline && !file)
            << "-" << keyword << ": " << what;
        EXPECT_EQ(what.find("option files only") != std::string::npos, file && !cmdline)
            << "-" << keyword << ": " << what;
    }
    for (const auto& [keyword, line] : doc)
        EXPECT_EQ(bykeyword.count(keyword), 1u) << "docs/options.md names -" << keyword << ", which no source takes";
}

TEST_F(OptionsDocument, DefaultsAndRangesAreTheProgramsOwn) {
    config::setdefaults(foundation::Edition::Professional);
    motion::initbonenames();
    const std::map<std::string, docline> doc = doclines();
    for (const optiondesc* d : table()) {
        const auto found = doc.find(d->keyword);
        if (found == doc.end()) continue;  // said by the test above
        const docline& line = found->second;
        const std::string what = std::string("-") + d->keyword;
        const config::sourcecolumn &file = d->src[0], &cmd = d->src[1];

        // Ranges: both ends of every bounded value, per source where the sources differ.
        const bool ranged = d->kind == valuekind::bounded || d->kind == valuekind::fraction ||
                            d->kind == valuekind::factor || d->kind == valuekind::fracswitch ||
                            (d->kind == valuekind::flt && file.lo < file.hi);
        if (ranged) {
            for (const config::sourcecolumn* c : {&file, &cmd}) {
                if (!c->known) continue;
                const std::string r = bound(c->lo) + "\u2013" + bound(c->hi);
                EXPECT_NE(line.range.find(r), std::string::npos) << what << ": " << line.range << " lacks " << r;
            }
            const bool differ = file.known && cmd.known && (file.lo != cmd.lo || file.hi != cmd.hi);
            if (differ) {
                EXPECT_TRUE(line.range.find("(option files)") != std::string::npos &&
                            line.range.find("(command line)") != std::string::npos)
                    << what << ": " << line.range;
            }
            // A range said to hold on the command line too is both sources' own.
            if (line.range.find("on the command line too") != std::string::npos) {
                EXPECT_TRUE(file.known && cmd.known && !differ) << what << ": " << line.range;
            }
        }

        // Defaults: the number the line begins with, or on and off for a switch.
        const config::settingref& first = d->set[0];
        if (first.type != config::fieldtype::none) {
            const double start = startvalue(first);
            if (line.deflt == "on" || line.deflt == "off") {
                EXPECT_EQ(line.deflt == "on", start != 0) << what << ": " << line.deflt;
            } else {
                char* end = nullptr;
                const double said = std::strtod(line.deflt.c_str(), &end);
                ASSERT_NE(end, line.deflt.c_str()) << what << ": no default in " << line.deflt;
                EXPECT_NEAR(said, start, 1e-6 * std::fmax(1.0, std::fabs(start))) << what;
            }
        }

        // Bone names: the default names the channel takes, Japanese and English.
        if (d->kind == valuekind::name) {
            const motion::vmdbonetrack& ch = motion::channel(d->channel);
            std::vector<const char*> names;
            if (d->nk == config::namekind::ikjp || d->nk == config::namekind::ikstem) names.push_back(ch.alias[0]);
            if (d->nk == config::namekind::iken || d->nk == config::namekind::ikstem) names.push_back(ch.alias[1]);
            if (d->nk == config::namekind::single) names.push_back(ch.alias[0]);
            for (const char* sjis : names) {
                const std::string shown = "`" + platform::sjis_to_utf8(sjis) + "`";
                EXPECT_NE(line.deflt.find(shown), std::string::npos)
                    << what << ": " << line.deflt << " lacks " << shown;
            }
        }
    }
}

}  // namespace
