// Documents after the SSML 1.1 Recommendation's examples, named by their section, and what the
// module reads for each.
#include "input/tests/ssml_cases.h"

// The list is built on the first call and then shared, so the reference stays valid until the
// program ends. Adjacent literals join within an entry, which is why SSML_ROOT has to expand to a
// string literal too. An escape byte needs a new literal after it where the next letter could be
// read as a hex digit: before E the split is necessary, before I, V or R it is not.
const std::vector<SsmlCase> &RecommendationCases() {
    // The expected numbers follow the step rules: a rate of 90% is 5 + 4 * log2(0.9), about 4.39,
    // hence R4; plain emphasis goes from 5 to 6, strong to 7, and both return to 5 afterwards. A
    // break without attributes waits 500 ms, as "medium" does, and a weak one 250. Runs of blanks
    // and line ends shrink to one space. A sub is read by its alias, the text of desc is left out,
    // and marks go out as numbers, with their names listed apart and joined by a bar.
    static const std::vector<SsmlCase> cases = {
        {"3.1.1 speak", SSML_ROOT "  ... the body ...\n</speak>\n",
         "... the body ... ", "", 0},
        {"3.1.8.1 p and s", SSML_ROOT
         "  <p>\n"
         "    <s>This is the first sentence of the paragraph.</s>\n"
         "    <s>Here's another sentence.</s>\n"
         "  </p>\n"
         "</speak>\n",
         "This is the first sentence of the paragraph. \x1b" "EHere's another sentence. \x1b" "E", "", 0},
        {"3.1.9 say-as", SSML_ROOT "  <say-as interpret-as=\"characters\">SSML</say-as> is spelled.\n</speak>\n",
         "\x1b" "\\SPELL=ON\\SSML\x1b" "\\SPELL=OFF\\ is spelled. ", "", 0},
        {"3.1.10 phoneme", SSML_ROOT
         "  <phoneme alphabet=\"ipa\" ph=\"t&#x259;mei&#x325;&#x27E;ou&#x325;\"> tomato </phoneme>\n"
         "  <!-- This is an example of IPA using character entities -->\n"
         "</speak>\n",
         "tomato ", "", 0},
        {"3.1.11 sub", SSML_ROOT "  <sub alias=\"World Wide Web Consortium\">W3C</sub>\n  <!-- World Wide Web Consortium -->\n</speak>\n",
         
         "World Wide Web Consortium ", "", 0},
        {"3.2.1 voice", SSML_ROOT
         "  <voice gender=\"female\">Mary had a little lamb,</voice>\n"
         "  <!-- now request a different female child's voice -->\n"
         "  <voice gender=\"female\" variant=\"2\">\n"
         "    Its fleece was white as snow.\n"
         "  </voice>\n"
         "  <!-- processor-specific voice selection -->\n"
         "  <voice name=\"Mike\">I want to be like Mike.</voice>\n"
         "</speak>\n",
         "\x1b" "\\SPK=F1\\Mary had a little lamb, \x1b" "\\SPK=F2\\Its fleece was white as snow. \x1b" "\\SPK=F1\\I want to be like Mike. ", "", 1},
        {"3.2.2 emphasis", SSML_ROOT
         "  That is a <emphasis> big </emphasis> car!\n"
         "  That is a <emphasis level=\"strong\"> huge </emphasis>\n"
         "  bank account!\n"
         "</speak>\n",
         "That is a \x1bI6\x1bV6big \x1bI5\x1bV5car! That is a \x1bI7\x1bV7huge \x1bI5\x1bV5bank account! ", "", 0},
        {"3.2.3 break", SSML_ROOT
         "  Take a deep breath <break/>\n"
         "  then continue.\n"
         "  Press 1 or wait for the tone. <break time=\"3s\"/>\n"
         "  I didn't hear you! <break strength=\"weak\"/> Please repeat.\n"
         "</speak>\n",
         "Take a deep breath \x1b" "\\PAU=500\\then continue. Press 1 or wait for the tone. \x1b" "\\PAU=3000\\I didn't hear you! \x1b" "\\PAU=250\\Please repeat. ", "", 0},
        {"3.2.4 prosody", SSML_ROOT "  The price of XYZ is <prosody rate=\"90%\">$45</prosody>\n</speak>\n",
         "The price of XYZ is \x1bR4$45 ", "", 0},
        {"3.3.1 audio", SSML_ROOT
         "  <!-- Empty element -->\n"
         "  Please say your name after the tone.  <audio src=\"beep.wav\"/>\n"
         "  <!-- Container element with alternative text -->\n"
         "  <audio src=\"prompt.au\">What city do you want to fly from?</audio>\n"
         "</speak>\n",
         "Please say your name after the tone. What city do you want to fly from? ", "", 2},
        {"3.3.2 mark", SSML_ROOT "  Go from <mark name=\"here\"/> here, to <mark name=\"there\"/> there!\n</speak>\n",
         "Go from \x1b" "\\MRK=1\\here, to \x1b" "\\MRK=2\\there! ",
         "here|there", 0},
        {"3.3.3 desc", SSML_ROOT
         "  <!-- Normal use of <desc> -->\n"
         "  Heads of State often make mistakes.\n"
         "  <audio src=\"laughter.wav\"><desc>laughter</desc>[laughter]</audio>\n"
         "</speak>\n",
         "Heads of State often make mistakes. [laughter] ", "", 2},
    };
    return cases;
}
