#!/usr/bin/env bash
# Runs every benchmark of bench/ and prints each one's table: PenRook's figure beside
# a peer's from the same run. Builds what it needs into build/ first.
#   bench/run_all.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
cmake --build build -j"$(nproc)" --target write_binary_bench scan_skills_bench check_bench frontmatter_limits_bench >/dev/null

section() { printf '\n== %s\n' "$1"; }
export WEBKIT_DISABLE_DMABUF_RENDERER=1
section "write_binary: 20 MB as a JSON byte list, against copying the file"
build/write_binary_bench
section "reading hostile frontmatter blocks, against libyaml's bare event stream"
build/frontmatter_limits_bench
section "scan_skills: a generated tree, against GNU find doing the same walk"
build/scan_skills_bench
section "scan_skills: skill collections (40 skills a project, long descriptions), against GNU find"
build/scan_skills_bench 60 5 collections
build/scan_skills_bench library
section "penrook check over the generated library, against GNU find doing the same walk; the editor's check of a 150 KB skill"
build/check_bench build/penrook
section "the editor's check of a 150 KB skill through the page, against the transport alone"
xvfb-run -a -s "-screen 0 1600x1000x24" node bench/check_answer_bench.mjs 150 21
section "start-up to a ready editor page, against MiniBrowser on the same page"
xvfb-run -a -s "-screen 0 1600x1000x24" node bench/startup_bench.mjs build/penrook
section "Save as PDF of about 20 pages in Latin and in Chinese, against WebKit's vector print-to-PDF"
xvfb-run -a -s "-screen 0 1600x1000x24" node bench/pdf_export_bench.mjs build/penrook
section "Save from the rich tab of a 1 MB document, against the editor's own whole-document Markdown"
xvfb-run -a -s "-screen 0 1600x1000x24" node bench/save_bench.mjs 1 3
section "Small edits inside blocks over 500 generated skills: extra changed lines and the save's time, against whole-block keeping"
xvfb-run -a -s "-screen 0 1600x1000x24" node bench/block_edit_bench.mjs 500
section "Opening and typing at 30 KB, 300 KB and 1 MB in both tabs, against the editor library alone"
xvfb-run -a -s "-screen 0 1600x1000x24" node bench/editor_bench.mjs 30,300,1024
section "Typing 30 keys at 15 a second into a 180 KB real-shaped skill in both tabs, beside a 5 KB one"
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- node bench/typing_bench.mjs build/penrook 5,180 30 15
section "large documents in each tab: open time and the web process's memory"
xvfb-run -a -s "-screen 0 1600x1000x24" node bench/large_file_bench.mjs build/penrook 0.5,1,2 1,3,5 60
section "The web process's memory over 500 opened documents"
xvfb-run -a -s "-screen 0 1600x1000x24" node bench/open_memory_bench.mjs build/penrook 500
section "the skill list over 10,000 skills: first paint and Install, against drawing every card"
xvfb-run -a -s "-screen 0 1600x1000x24" node bench/skill_list_bench.mjs
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- node bench/skill_list_bench.mjs library
