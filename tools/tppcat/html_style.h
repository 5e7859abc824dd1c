// The --html page's style sheet and legend, kept apart from the code that writes the page.
#pragma once

// A row m per message: g its mark, s its source, o its output; hr the heading row. Message
// backgrounds c0 to c5 in turn; marks: n message number (and its header event), sp a header that
// is not an ordinary message, pr prosody, pa pause, bm bookmark, wt wait, wd word, uk unknown
// kind, ib in-band sequence; t control-tag bytes, x control bytes; why: how the message ended.
// A mark's details are its aria-label, shown in a panel beside it while it is hovered or focused.
inline const char kPageStyle[] = R"(
:root { color-scheme: light; }
body { margin: 0; background: #f7f6f2; color: #1f2328; font: 15px/1.5 system-ui, "DejaVu Sans", sans-serif; }
header { padding: 18px 28px 14px; background: #fff; border-bottom: 1px solid #dcd9d0; }
h1 { margin: 0 0 10px; font-size: 20px; font-weight: 600; }
h1 span { font-weight: 400; color: #57606a; margin-left: .4em; }
dl.sum { display: flex; flex-wrap: wrap; gap: 10px; margin: 0 0 12px; }
dl.sum div { background: #f3f2ee; border: 1px solid #e4e1d8; border-radius: 8px; padding: 6px 14px; min-width: 6em; }
dt { font-size: 11px; text-transform: uppercase; letter-spacing: .06em; color: #6e7781; }
dd { margin: 0; font-size: 19px; font-weight: 600; font-variant-numeric: tabular-nums; }
.legend { margin: 0; font-size: 13px; color: #57606a; }
.legend .k { margin-right: 3px; }
.legend span.i { margin-right: 14px; white-space: nowrap; }
.legend span.i:last-child { white-space: normal; }
main { padding: 8px 28px 40px; }
h2 { font-size: 15px; font-weight: 600; margin: 18px 0 8px; }
h2 span { font-weight: 400; color: #6e7781; margin-left: .5em; }
.rows { background: #fff; border: 1px solid #dcd9d0; border-radius: 8px; padding: 4px 0;
        font: 14px/1.9 ui-monospace, "DejaVu Sans Mono", monospace; }
.m { display: grid; grid-template-columns: 4.5em minmax(0, 1fr) minmax(0, 1fr); border-top: 1px solid #f0eee8; }
.m:hover { background: #fbfaf6; }
.m.hr { border-top: 0; font: 600 11px/24px system-ui, sans-serif; color: #6e7781; text-transform: uppercase;
        letter-spacing: .05em; }
.g { text-align: right; padding: 0 8px 0 0; border-right: 1px solid #e4e1d8; }
.s, .o { padding: 0 12px; white-space: pre-wrap; overflow-wrap: anywhere; tab-size: 8; min-height: 1.9em; }
.s { border-right: 1px solid #e4e1d8; }
.c0 { background: #fde4e1; } .c1 { background: #dcebfc; } .c2 { background: #ddf4e2; }
.c3 { background: #fcf0c8; } .c4 { background: #ebe4fb; } .c5 { background: #d6f3f5; }
.c0, .c1, .c2, .c3, .c4, .c5 { border-radius: 3px; padding: 2px 0; }
.t { color: #8250df; text-decoration: underline dotted #8250df; }
.x { color: #cf222e; font: 600 9px/1 system-ui, sans-serif; letter-spacing: .04em; padding: 1px 2px;
     margin: 0 1px; border: 1px solid #e8a8a8; border-radius: 3px; vertical-align: 2px; background: #fff; }
.k { position: relative; display: inline-block; font: 600 10px/15px system-ui, sans-serif; padding: 0 5px;
     margin: 0 2px; border-radius: 8px; vertical-align: 2px; color: #fff; background: #6e7781; cursor: default;
     white-space: nowrap; }
.k:hover, .k:focus { outline: 2px solid #1f2328; outline-offset: 1px; z-index: 20; }
.k:hover::after, .k:focus::after { content: attr(aria-label); position: absolute; left: 0; top: calc(100% + 6px);
     z-index: 20; width: max-content; max-width: min(46em, 60vw); white-space: pre-wrap; overflow-wrap: anywhere;
     text-align: left; background: #1f2328; color: #f6f8fa; font: 400 12.5px/1.55 ui-monospace, "DejaVu Sans Mono", monospace;
     padding: 10px 14px; border-radius: 8px; box-shadow: 0 6px 24px rgba(0,0,0,.25); pointer-events: none; }
.o .k:hover::after, .o .k:focus::after { left: auto; right: 0; }
.n { background: #424a53; min-width: 10px; text-align: center; }
.n.sp { background: #bc4c00; }
.pr { background: #8250df; } .pa { background: #d1650b; } .bm { background: #1a7f37; }
.wt { background: #953800; } .wd { background: #afb8c1; padding: 0 3px; } .uk { background: #cf222e; }
.ib { background: #0a7c86; }
.why { font: italic 11px/1 system-ui, sans-serif; color: #6e7781; margin-left: 8px; white-space: nowrap; }
.why::before { content: "\2192  "; }
.why.fe, .why.bu, .why.uk { color: #bc4c00; } .why.rm, .why.sa { color: #0a3069; } .why.et { color: #1a7f37; }
)";

inline const char kPageLegend[] =
    "<p class=\"legend\">"
    "<span class=\"i\"><span class=\"k n\">3</span>message start</span>"
    "<span class=\"i\"><span class=\"k n sp\">6</span>beep, tone or mode message</span>"
    "<span class=\"i\"><span class=\"k pr\">rate 7</span>prosody</span>"
    "<span class=\"i\"><span class=\"k pa\">pause 300</span>pause</span>"
    "<span class=\"i\"><span class=\"k bm\">&#x2691;1</span>bookmark</span>"
    "<span class=\"i\"><span class=\"k wt\">wait 4</span>wait</span>"
    "<span class=\"i\"><span class=\"k wd\">w</span>word</span>"
    "<span class=\"i\"><span class=\"k ib\">&lt;SI&gt;S</span>in-band sequence</span>"
    "<span class=\"i\"><span class=\"why se\">a sentence end</span> why the message ended</span>"
    "<span class=\"i\"><span class=\"t\"><span class=\"x\">ESC</span>R7</span> control tag</span>"
    "<span class=\"i\">Each row: a message, its source beside its output. Hover over a mark, or reach it "
    "with Tab, for its details.</span>"
    "</p>\n";
