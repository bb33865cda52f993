/*
 * Holds one shell script that writes HP-GL files into the current folder, some spelled out with
 * printf and the others plotted by gnuplot and graph, so both programs must be installed.
 */
#pragma once

// The small plots the image, PostScript and PDF output tests convert, as
// one shell script run in the suite's fixture folder.

namespace plotoutputtest {

inline const char* const PLOT_OUTPUT_FIXTURES =
    "set -e\n"
    "printf 'BP;SP1;PA7,7;PD39993,7,39993,19993,7,19993,7,7;PU;' > frame.plt\n"
    "printf 'BP;SP1;PA7,7;PD3993,7,3993,1993,7,1993,7,7;PU;' > frame4.plt\n"
    "printf 'BP;SP1;PA0,0;PD4000,0;PU;' > one2.plt\n"
    "{ cat frame.plt; printf 'MG\" Vantoric markup SP1;PA10000,10100;PD30000,10100;PU;\";'; } > framemk.plt\n"
    "printf 'BP;SP1;PA0,0;PD1000,0;PU;PG;SP1;PA0,0;PD4000,2000;PU;' > grow.plt\n"
    "printf '0 0\\n1 1\\n2 0\\n3 2\\n' | HPGL_VERSION=1 graph -T hpgl > g1.plt\n"
    "gnuplot -e 'set terminal hpgl; set output \"gp.plt\"; plot sin(x), cos(x) with linespoints'\n"
    "gnuplot -e 'set terminal hpgl eject; set output \"gp2.plt\"; plot sin(x); plot [0:20] x**2'\n"
    "gnuplot -e 'set terminal hpgl; set output \"big.plt\"; set isosamples 150,150; set hidden3d; "
    "splot sin(sqrt(x*x+y*y))/sqrt(x*x+y*y+0.01)'\n"
    "printf 'IN;SP1;PA0,0;PD400,0,400,200;PU;' > bend.plt\n"
    "{ cat frame4.plt; printf 'SP2;PA7,7;PD3993,1993;PU;'; } > diag.plt\n"
    "printf 'IN;SP2;PA0,0;PD100,0;SP8;PD200,0;PU;' > widths.plt\n"
    "for n in 240 241; do { printf 'BP;IN;'; for i in $(seq 1 $n); do printf 'PC1,%d,7,9;SP1;PA%d,0;PD;PU;' $i $((i*10)); done; } > col$n.plt; done\n";

}  // namespace plotoutputtest
