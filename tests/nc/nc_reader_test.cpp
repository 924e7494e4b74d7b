// NC blocks as the reader gives them: each program's motion blocks and
// faults by hand, in both dialects; the dialect, unit and kind of a text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "programs/nc_reader.h"

namespace {

std::FILE *text_file(const std::string &text)
{
    std::FILE *f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    return f;
}

struct expected_block {
    long line;
    const char *flags; // "r" rapid, "a" arc, "t" TCPM; or the fault's text after '!'
    double axes[5];
};

struct program_case {
    const char *what;
    nc_dialect dialect;
    bool inch; // the unit worked in; the programs below give theirs or none
    const char *text;
    std::vector<expected_block> blocks;
    char spindle = 0; // the machine's, for TOOL CALL; 0: any
};

// clang-format off
const program_case PROGRAMS[] = {
    {"ISO: modal moves, comments, block delete, program numbers", NC_ISO, false,
     "%\nO1234 (X9 Y9)\nN10 G0 X1 Y2 Z3 A4 C5\nN20 G1 X2 ; X8\n/N30 Y-2.5 A30. C.5\nx-.5 z+7\n%\n",
     {{3, "r", {1, 2, 3, 4, 5}}, {4, "", {2, 2, 3, 4, 5}}, {5, "", {2, -2.5, 3, 30, 0.5}}, {6, "", {-0.5, -2.5, 7, 30, 0.5}}}},
    {"ISO: G91 for every axis, G90 back", NC_ISO, false,
     "G90 G1 X1 Y1 Z1 A10 C20\nG91 X1 A5 C-30\nX1\nG90 X0\n",
     {{1, "", {1, 1, 1, 10, 20}}, {2, "", {2, 1, 1, 15, -10}}, {3, "", {3, 1, 1, 15, -10}}, {4, "", {0, 1, 1, 15, -10}}}},
    {"ISO: G20 after G21 turns inch into the mm worked in, not the angles", NC_ISO, false,
     "G21 G1 X1 A1\nG20 X1 A2\nG91 Y1\n",
     {{1, "", {1, 0, 0, 1, 0}}, {2, "", {25.4, 0, 0, 2, 0}}, {3, "", {25.4, 25.4, 0, 2, 0}}}},
    {"ISO: arcs to their end, I J K R read past; TCPM on and off", NC_ISO, false,
     "G1 X0 Y0\nG2 X10 Y0 I5 J0\nG3 X0 R5\nG43.4 H1 G1 X1\nG49 X2\nTRAORI\nX3\nTRAFOOF\nX4\nG43.5 X5\n",
     {{1, "", {0, 0, 0, 0, 0}}, {2, "a", {10, 0, 0, 0, 0}}, {3, "a", {0, 0, 0, 0, 0}}, {4, "t", {1, 0, 0, 0, 0}},
      {5, "", {2, 0, 0, 0, 0}}, {7, "t", {3, 0, 0, 0, 0}}, {9, "", {4, 0, 0, 0, 0}}, {10, "t", {5, 0, 0, 0, 0}}}},
    {"ISO: dwell, reference return and preset move no axis; words read past", NC_ISO, false,
     "G1 X1 F100 S1000 M3 T1 D1 H1\nG4 X2.5\nG28 G91 Z0\nG90 G92 X0\nG53 Z0\nX=7 CYCLE832(0.01) SOFT\n",
     {{1, "", {1, 0, 0, 0, 0}}, {6, "", {7, 0, 0, 0, 0}}}},
    {"ISO: what is known and not followed is an error naming the block; G68.2 and G53.1 no move", NC_ISO, false,
     "G1 X1\nCYCLE800(1,2)\nG68.2 X0 Y0 Z0 I0 J45 K0\nG53.1\nG69 X2\nCYCLE81(10,0,2,-5)\nG65 P9010 A1\n",
     {{1, "", {1, 0, 0, 0, 0}}, {2, "!CYCLE800: tilted planes are not read"}, {5, "", {2, 0, 0, 0, 0}},
      {6, "!CYCLE81: drilling cycles are not read"}, {7, "!G65: macro calls are not read"}}},
    {"ISO: a Siemens call L<n> is an error naming its line; G10's L is no call", NC_ISO, false,
     "G1 X1\nL100 P3\nG10 L2 P1 X0\nG1 X2\n",
     {{1, "", {1, 0, 0, 0, 0}}, {2, "!L100: Siemens subprogram calls are not read"}, {4, "", {2, 0, 0, 0, 0}}}},
    {"ISO: M98 runs O<n> up to its M99, L times; nothing runs after M30 but what is called", NC_ISO, false,
     "%\nO1\nG0 X0 Y0 Z10\nM98 P100 L2\nG1 X9\nM30\nO100\nG91 G1 X1\nG90 M99\n%\n",
     {{3, "r", {0, 0, 10, 0, 0}}, {8, "", {1, 0, 10, 0, 0}}, {8, "", {2, 0, 10, 0, 0}}, {5, "", {9, 0, 10, 0, 0}}}},
    {"ISO: a subprogram before the main one is passed over; Fanuc's P0020200; a label not in the file", NC_ISO,
     false,
     "O200\nG1 X5\nM99\nO1\nM98 P0020200\nM98 P300\nM98 P200 L0\nX7\nM30\n",
     {{2, "", {5, 0, 0, 0, 0}}, {2, "", {5, 0, 0, 0, 0}}, {6, "!M98 P300: O300 is not in this file"},
      {8, "", {7, 0, 0, 0, 0}}}},
    {"ISO: a subprogram that calls itself stops ten calls deep", NC_ISO, false,
     "M98 P1\nM30\nO1\nX1\nM98 P1\nM99\n",
     {{4, "r", {1, 0, 0, 0, 0}}, {4, "r", {1, 0, 0, 0, 0}}, {4, "r", {1, 0, 0, 0, 0}}, {4, "r", {1, 0, 0, 0, 0}},
      {4, "r", {1, 0, 0, 0, 0}}, {4, "r", {1, 0, 0, 0, 0}}, {4, "r", {1, 0, 0, 0, 0}}, {4, "r", {1, 0, 0, 0, 0}},
      {4, "r", {1, 0, 0, 0, 0}}, {4, "r", {1, 0, 0, 0, 0}}, {5, "!calls nested more than 10 deep are not read"}}},
    {"ISO: drilling cycles, each hole a rapid to it, to R, a feed to Z and back to the first level or R", NC_ISO,
     false,
     "G90 G0 X0 Y0 Z50\nG98 G81 X10 Y10 Z-5 R2 F100\nX20\nG99 Y20 Z-8\nG80 G0 Z50\nG91 G99 G81 X5 R-48 Z-10\n"
     "G90 G98 G85 X0 Y0 Z-1 R1\nG18 X1\nG17 X2 L3\nX3 L0\nG80\nG81 X1\n",
     {{1, "r", {0, 0, 50, 0, 0}},
      {2, "r", {10, 10, 50, 0, 0}}, {2, "r", {10, 10, 2, 0, 0}}, {2, "", {10, 10, -5, 0, 0}}, {2, "r", {10, 10, 50, 0, 0}},
      {3, "r", {20, 10, 50, 0, 0}}, {3, "r", {20, 10, 2, 0, 0}}, {3, "", {20, 10, -5, 0, 0}}, {3, "r", {20, 10, 50, 0, 0}},
      {4, "r", {20, 20, 50, 0, 0}}, {4, "r", {20, 20, 2, 0, 0}}, {4, "", {20, 20, -8, 0, 0}}, {4, "r", {20, 20, 2, 0, 0}},
      {5, "r", {20, 20, 50, 0, 0}},
      {6, "r", {25, 20, 50, 0, 0}}, {6, "r", {25, 20, 2, 0, 0}}, {6, "", {25, 20, -8, 0, 0}}, {6, "r", {25, 20, 2, 0, 0}},
      {7, "r", {0, 0, 2, 0, 0}}, {7, "r", {0, 0, 1, 0, 0}}, {7, "", {0, 0, -1, 0, 0}}, {7, "", {0, 0, 1, 0, 0}},
      {7, "r", {0, 0, 2, 0, 0}},
      {8, "!drilling cycles outside G17 are not read"}, {9, "!a cycle's repeats (K, L) are not read"},
      {12, "!a drilling cycle without R"}}},
    {"Heidenhain: a section repeated, a subprogram after M30, a label not in the file", NC_HEIDENHAIN, false,
     "0 BEGIN PGM P MM\n1 L X+0 Y+0 Z+10 F100\n2 LBL 1\n3 L IX+1\n4 CALL LBL 1 REP 2\n5 CALL LBL \"EDGE\"\n"
     "6 CALL LBL 9\n7 L Z+50 FMAX M30\n8 LBL \"EDGE\"\n9 L X+100\n10 LBL 0\n11 END PGM P MM\n",
     {{2, "", {0, 0, 10, 0, 0}}, {4, "", {1, 0, 10, 0, 0}}, {4, "", {2, 0, 10, 0, 0}}, {4, "", {3, 0, 10, 0, 0}},
      {10, "", {100, 0, 10, 0, 0}}, {7, "!CALL LBL 9: LBL 9 is not in this file"}, {8, "r", {100, 0, 50, 0, 0}}}},
    {"ISO: faults name the block; the reading goes on", NC_ISO, false,
     "G1 X1 B5\nG1 X\n*100\nG1 X2 (never closed\nX3\n",
     {{1, "!B is not an axis of this machine (A, C)"}, {2, "!X without a number"},
      {3, "!'*' where a word was expected"}, {4, "", {2, 0, 0, 0, 0}}, {5, "", {3, 0, 0, 0, 0}}}},
    {"Heidenhain: L blocks, FMAX for its block and F modal, incremental words, arcs, TCPM, a polar move", NC_HEIDENHAIN,
     false,
     "0 BEGIN PGM P MM\n1 TOOL CALL 1 Z S5000\n2 L X+10 Y-5.5 Z+100 A+30 C+90 R0 FMAX M3\n3 L IX+5 IC-100 F500\n"
     "4 CC X+0 Y+0\n5 C X+5 Y+0 DR+\n6 L Z+50 FMAX\n7 L Z+10\n8 L X+1 F AUTO\n9 L M128\n10 L X+2\n"
     "11 FUNCTION RESET TCPM\n12 L X+3 ; L X+9\n13 FUNCTION TCPM F TCP AXIS POS PATHCTRL AXIS\n14 L X+4 M129\n"
     "* - a comment\n15 LP PR+5 PA+30\n16 L B+5\n17 END PGM P MM\n",
     {{3, "r", {10, -5.5, 100, 30, 90}}, {4, "", {15, -5.5, 100, 30, -10}}, {6, "a", {5, 0, 100, 30, -10}},
      {7, "r", {5, 0, 50, 30, -10}}, {8, "", {5, 0, 10, 30, -10}}, {9, "", {1, 0, 10, 30, -10}},
      {11, "t", {2, 0, 10, 30, -10}}, {13, "", {3, 0, 10, 30, -10}}, {15, "", {4, 0, 10, 30, -10}},
      {17, "", {4.330127018922193, 2.5, 10, 30, -10}}, {18, "!B is not an axis of this machine (A, C)"}}},
    {"ISO: spaces between a word's letter and its number, a byte-order mark, Haas's G234", NC_ISO, false,
     "\xEF\xBB\xBFG1 X   6.302 Y -11.560\nG 0 Z 5\nG234 H1 G1 X1\nG49 X2\n",
     {{1, "", {6.302, -11.56, 0, 0, 0}}, {2, "r", {6.302, -11.56, 5, 0, 0}}, {3, "t", {1, -11.56, 5, 0, 0}},
      {4, "", {2, -11.56, 5, 0, 0}}}},
    {"ISO: a tape between % lines, listing text before and after it", NC_ISO, false,
     "LISTING OF PART 7\nUNIT: G20 IS NOT ITS UNIT\n%\nO7\nG21 G1 X1\n%\nEND OF LISTING, X9\nG0 X5\n",
     {{5, "", {1, 0, 0, 0, 0}}}},
    {"ISO: parameters and expressions are named, not read as numbers", NC_ISO, false,
     "G1 X#100\nG1 X[#1+2]\nX=R1\nG#1 X1\nG1 X5 F#2\nY = 3\n",
     {{1, "!# variables are not evaluated"}, {2, "!expressions are not evaluated"},
      {3, "!R parameters are not evaluated"}, {4, "!# variables are not evaluated"},
      {5, "!# variables are not evaluated"}, {6, "r", {0, 3, 0, 0, 0}}}},
    {"Siemens: AC, DC and IC values whatever G90/G91 say, a tool by its name, DEF lines", NC_ISO, false,
     "G90 G1 X1 C10\nDEF REAL _X\nT=\"CUTTER 1\" M6\nG91 X=AC(5) C=DC(90)\nX=IC(2) Y1\nG90 X=IC(1)\nX=QU(3)\n",
     {{1, "", {1, 0, 0, 0, 10}}, {4, "", {5, 0, 0, 0, 90}}, {5, "", {7, 1, 0, 0, 90}}, {6, "", {8, 1, 0, 0, 90}},
      {7, "!X=QU(...) is not read"}}},
    {"Heidenhain: F MAX written apart, F AUTO, Q parameters", NC_HEIDENHAIN, false,
     "0 BEGIN PGM P MM\n1 L X+1 F500\n2 L X+2 F MAX\n3 L X+3\n4 L X+Q1932\n5 L A+Q120 FMAX\n6 L X+4 F AUTO\n"
     "7 L X+5 FMAX\n8 L X+6\n",
     {{2, "", {1, 0, 0, 0, 0}}, {3, "r", {2, 0, 0, 0, 0}}, {4, "", {3, 0, 0, 0, 0}},
      {5, "!Q parameters are not evaluated"}, {6, "!Q parameters are not evaluated"}, {7, "", {4, 0, 0, 0, 0}},
      {8, "r", {5, 0, 0, 0, 0}}, {9, "", {6, 0, 0, 0, 0}}}},
    {"Heidenhain: what is known and not followed is an error naming the block; M91, M92 no move", NC_HEIDENHAIN,
     false,
     "0 BEGIN PGM P MM\n1 L X+1 F100\n2 PLANE SPATIAL SPA+0 SPB+45 SPC+0 TURN FMAX\n3 PLANE RESET STAY\n"
     "4 CYCL DEF 19.0 WORKING PLANE\n5 CYCL DEF 7.0 DATUM SHIFT\n6 CYCL DEF 200 DRILLING\n"
     "7 LN X+1 Y+0 Z+0 TX+0 TY+0 TZ+1\n8 APPR LT X+0 Y+0 LEN10 RL F100\n9 CALL LBL 1 REP 2\n10 CALL PGM SUB\n"
     "11 LBL 1\n12 LBL 0\n13 L Z+100 R0 FMAX M91\n14 L X+2 M92\n15 L X+3\n",
     {{2, "", {1, 0, 0, 0, 0}}, {5, "!CYCL DEF 19: tilted planes are not read"},
      {6, "!CYCL DEF 7: datum shifts are not read"}, {8, "!LN without TCPM (M128) is not read"},
      {9, "a", {0, 0, 0, 0, 0}}, {11, "!CALL PGM: programs in other files are not read"},
      {16, "", {3, 0, 0, 0, 0}}}},
    {"Heidenhain: APPR and DEP to the point they give, at their F; DEP LT gives none", NC_HEIDENHAIN, false,
     "0 BEGIN PGM P MM\n1 L X+20 Y+20 Z+0 FMAX\n2 APPR CT X+10 Y+0 CCA90 R+5 RL F250\n3 L X+30\n"
     "4 DEP LCT X+40 Y+10 R8 F400\n5 DEP LT LEN12.5\n6 APPR PLT PR+10 PA+0 LEN5 RL\n",
     {{2, "r", {20, 20, 0, 0, 0}}, {3, "a", {10, 0, 0, 0, 0}}, {4, "", {30, 0, 0, 0, 0}}, {5, "a", {40, 10, 0, 0, 0}},
      {6, "!DEP LT: its end point is not read"}, {7, "!APPR PLT: its end point is not read"}}},
    {"Heidenhain: TOOL CALL names the spindle axis, which must be the machine's", NC_HEIDENHAIN, false,
     "0 BEGIN PGM P MM\n1 TOOL CALL 1 Z S5000\n2 L X+1 F100\n3 TOOL CALL \"MILL D10\" Y S3000\n4 TOOL CALL 5 S2000\n"
     "5 L X+2\n",
     {{3, "", {1, 0, 0, 0, 0}}, {4, "!TOOL CALL along Y: the machine's tool is along Z"}, {6, "", {2, 0, 0, 0, 0}}},
     'Z'},
    {"Heidenhain: polar moves about the pole CC sets, their radius and angle kept where not given", NC_HEIDENHAIN,
     false,
     "0 BEGIN PGM P MM\n1 L X+10 Y+0 Z+0 F100\n2 CC X+0 Y+0\n3 LP PR+20 PA+90\n4 CP IPA+90 DR+\n"
     "5 CP PA+0 IZ-5 DR-\n6 CC\n7 LP IPR+5 IPA+0\n8 LP PR+10 PA+30 C+45\n9 CC IX+10 IY+0\n10 LP PA+180\n",
     {{2, "", {10, 0, 0, 0, 0}}, {4, "", {0, 20, 0, 0, 0}}, {5, "a", {-20, 0, 0, 0, 0}}, {6, "a", {20, 0, -5, 0, 0}},
      {8, "", {25, 0, -5, 0, 0}}, {9, "", {20 + 8.660254037844386, 5, -5, 0, 45}},
      {11, "", {20 + 8.660254037844386, 5, -5, 0, 45}}}},
    {"Heidenhain: an L before any F is rapid; INCH worked in mm", NC_HEIDENHAIN, false,
     "0 BEGIN PGM P INCH\n1 L X+1 A+1\n2 L IY+1 F10\n",
     {{2, "r", {25.4, 0, 0, 1, 0}}, {3, "", {25.4, 25.4, 0, 1, 0}}}},
};
// clang-format on

TEST(nc_reader, blocks_of_each_program)
{
    const char letters[2] = {'A', 'C'};
    for (const program_case &c : PROGRAMS) {
        std::FILE *f = text_file(c.text);
        nc_facts facts;
        facts.dialect = c.dialect;
        ASSERT_TRUE(scan_nc(f, true, facts)) << c.what;
        facts.spindle = c.spindle;
        std::rewind(f);
        nc_reader reader(f, letters, c.inch, facts);
        nc_block b;
        std::size_t n = 0;
        for (; reader.next(b); ++n) {
            ASSERT_LT(n, c.blocks.size()) << c.what << ": a block too many, line " << b.line;
            const expected_block &e = c.blocks[n];
            EXPECT_EQ(b.line, e.line) << c.what << ", block " << n;
            if (e.flags[0] == '!') {
                EXPECT_FALSE(b.motion) << c.what << ", line " << e.line;
                EXPECT_STREQ(b.fault, e.flags + 1) << c.what << ", line " << e.line;
                continue;
            }
            ASSERT_TRUE(b.motion) << c.what << ", line " << e.line << ": " << b.fault;
            const std::string flags = std::string(b.rapid ? "r" : "") + (b.arc ? "a" : "") + (b.tcp ? "t" : "");
            EXPECT_EQ(flags, e.flags) << c.what << ", line " << e.line;
            for (int a = 0; a < 5; ++a)
                EXPECT_NEAR(b.axes[a], e.axes[a], 1e-12) << c.what << ", line " << e.line << ", axis " << a;
        }
        EXPECT_EQ(n, c.blocks.size()) << c.what;
        std::fclose(f);
    }
}

// The tool axis a block gives, with or without its angles: G43.5's I J K
// (not an arc's centre), Heidenhain's LN T under TCPM.
TEST(nc_reader, tool_axis_of_vector_blocks)
{
    struct vector_case {
        nc_dialect dialect;
        const char *text;
        long line;
        bool has_axis, angles_written;
        double axis[3];
    };
    const vector_case cases[] = {
        {NC_ISO, "G43.5 H1 G1 X0 I0 J0.6 K0.8\n", 1, true, false, {0, 0.6, 0.8}},
        {NC_ISO, "G43.5 H1 G1 X0 I0 J0.6 K0.8\nG2 X5 I2.5 J0\n", 2, true, false, {0, 0.6, 0.8}},
        {NC_ISO, "G43.5 H1 G1 X0 I0.6 J0 K0.8\nX1 A10 J0.1\n", 2, true, true, {0.6, 0.1, 0.8}},
        {NC_ISO, "G43.4 H1 G1 X0 I0 J0.6 K0.8\n", 1, false, false, {0, 0, 1}},
        {NC_HEIDENHAIN,
         "0 BEGIN PGM P MM\n1 L M128\n2 LN X+1 Y+0 Z+0 NX+0 NY+0 NZ+1 TX+0.6 TY+0 TZ+0.8 F100\n",
         3,
         true,
         false,
         {0.6, 0, 0.8}},
    };
    const char letters[2] = {'A', 'C'};
    for (const vector_case &c : cases) {
        std::FILE *f = text_file(c.text);
        nc_facts facts;
        facts.dialect = c.dialect;
        ASSERT_TRUE(scan_nc(f, true, facts)) << c.text;
        std::rewind(f);
        nc_reader reader(f, letters, false, facts);
        nc_block b;
        bool found = false;
        while (reader.next(b))
            if (b.line == c.line) {
                found = true;
                ASSERT_TRUE(b.motion) << c.text << ": " << b.fault;
                EXPECT_EQ(b.has_axis, c.has_axis) << c.text;
                if (!c.has_axis)
                    continue;
                EXPECT_EQ(b.angles_written, c.angles_written) << c.text;
                for (int a = 0; a < 3; ++a)
                    EXPECT_EQ(b.axis[a], c.axis[a]) << c.text << ", component " << a;
            }
        EXPECT_TRUE(found) << c.text;
        std::fclose(f);
    }
}

TEST(nc_reader, dialect_unit_and_kind_of_a_text)
{
    struct text_case {
        const char *text;
        bool heidenhain, unit_found, inch;
        text_kind kind;
    };
    const text_case cases[] = {
        {"0 BEGIN PGM PART MM\n1 L X+0 FMAX\n", true, true, false, NC_TEXT},
        {"  BEGIN PGM PART INCH ; a part\n", true, true, true, NC_TEXT},
        {"%\nO1 (G20 IN A COMMENT)\nN10 G90 G20\n", false, true, true, NC_TEXT},
        {"%\nN10 G1 X0\nN20 G21\n", false, true, false, NC_TEXT},
        {"G1 X0 Y0\n", false, false, false, NC_TEXT},
        {"\xEF\xBB\xBF\n; made by a post\n\n0 BEGIN PGM P INCH\n", true, true, true, NC_TEXT},
        {"\xEF\xBB\xBFN10 G21 G1 X0\n", false, true, false, NC_TEXT},
        {"LISTING, G20\n%\nG21 G1 X0\n%\n", false, true, false, NC_TEXT},
        {"$$ a CL file\nTOOL PATH/A\ngoto / 1,2,3\n", false, false, false, CL_TEXT},
        {"PARTNO/X\nFEDRAT/MMPM,100\n", false, false, false, CL_TEXT},
        {"", false, false, false, CL_TEXT},
    };
    for (const text_case &c : cases) {
        std::FILE *f = text_file(c.text);
        nc_facts facts;
        ASSERT_TRUE(scan_nc(f, false, facts)) << c.text;
        EXPECT_EQ(facts.dialect == NC_HEIDENHAIN, c.heidenhain) << c.text;
        EXPECT_EQ(facts.unit_found, c.unit_found) << c.text;
        EXPECT_EQ(facts.inch, c.inch) << c.text;
        EXPECT_EQ(input_kind(c.text), c.kind) << c.text;
        std::fclose(f);
    }
}

} // namespace
