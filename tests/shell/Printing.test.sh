#!/bin/bash
# Printing on the default printer of a private CUPS server whose one queue
# writes each job's PDF to a file: the pages are read back with qpdf, pdfinfo
# and pdfimages and compared pixel for pixel with pictures made by netpbm.
# A second queue whose default media is Letter shows which media a job takes;
# signals while a job spools leave no spool file.
# Also: no default printer, no print service, a queue that refuses jobs and a
# spool folder that cannot be written, each one clear line and exit 1.
# Usage: bash Printing.test.sh <vantoric> <build-dir>; status 77 (skipped)
# when it cannot run.
set -u

VANTORIC=$(realpath "$1")
HERE=$(cd "$(dirname "$0")" && pwd)
PPD="$HERE/../capture.ppd"

if [ "$(id -u)" != 0 ]; then
    echo "SKIPPED: a private cupsd must run as root"
    exit 77
fi
for tool in cupsd lpadmin lpstat cupsreject cupsaccept ppmmake ppmtobmp pnmtotiff tiffcp pnmpaste pngtopnm \
    qpdf pdfinfo pdfimages; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done

T=$(mktemp -d)
chmod 755 "$T"  # filters run as user lp
pid=
cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2> /dev/null
        wait "$pid" 2> /dev/null
    fi
    rm -rf "$T"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

mkdir "$T"/{etc,log,out,spool,tmp,cache,state,work,vtmp}
chmod 1777 "$T/tmp"
printf '%s\n' "Listen $T/cups.sock" 'Browsing No' 'WebInterface No' \
    'PageLogFormat %j %{job-name}' 'DefaultAuthType None' \
    '<Location />' 'Order allow,deny' 'Allow all' '</Location>' \
    '<Policy default>' '<Limit All>' 'Order allow,deny' 'Allow all' \
    '</Limit>' '</Policy>' > "$T/cupsd.conf"
printf '%s\n' 'FileDevice Yes' "ServerRoot $T/etc" "RequestRoot $T/spool" \
    "TempDir $T/tmp" "CacheDir $T/cache" "StateDir $T/state" \
    "AccessLog $T/log/access_log" "ErrorLog $T/log/error_log" \
    "PageLog $T/log/page_log" > "$T/cups-files.conf"
cupsd -f -c "$T/cupsd.conf" -s "$T/cups-files.conf" > "$T/log/cupsd.out" 2>&1 &
pid=$!

export CUPS_SERVER="$T/cups.sock" HOME="$T" CUPS_SERVERROOT="$T/client"
unset PRINTER LPDEST
# vantoric's spool files go here, so a leftover one is seen.
export TMPDIR="$T/vtmp"

# A time limit of the program's runs in seconds, times the test runner's
# factor for a slower (sanitized) build.
limit() {
    awk -v s="$1" -v f="${VANTORIC_TIME_SCALE:-1}" 'BEGIN { v = s * f; print (v == int(v)) ? v : int(v) + 1 }'
}

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
checked() {  # case: says which cases ran
    echo "checked: $1"
}

up=no
for _ in $(seq 1 150); do
    if lpstat -r > /dev/null 2>&1; then
        up=yes
        break
    fi
    sleep 0.2
done
if [ "$up" != yes ]; then
    echo "FAIL: the private cupsd did not start"
    cat "$T/log/cupsd.out" "$T/log/error_log" 2> /dev/null
    exit 1
fi

add_printer() {  # [queue ppd]: a queue whose jobs land in out/job.pdf
    local queue=${1:-capture} ppd=${2:-$PPD}
    # A loaded machine's cupsd may not have settled the new queue at once: try again.
    for _ in 1 2 3 4 5; do
        lpadmin -p "$queue" -E -v "file://$T/out/job.pdf" -P "$ppd" 2> /dev/null && return 0
        sleep 1
    done
    fail "lpadmin -p $queue"
}
add_printer
set_default() {
    for _ in 1 2 3 4 5; do
        lpadmin -d capture 2> /dev/null && return 0
        sleep 1
    done
    fail "lpadmin -d capture"
}
set_default
mkdir "$HOME/.cups"  # lpoptions of the cases below

cd "$T/work" || exit 1
ppmmake red 40 30 | ppmtobmp -bpp 24 > red.bmp 2> /dev/null
ppmmake red 2000 100 | ppmtobmp -bpp 24 > wide.bmp 2> /dev/null
ppmmake red 1 1 | ppmtobmp -bpp 24 > dot.bmp 2> /dev/null
cp red.bmp "my 100%.bmp"
for colour in red green blue; do
    ppmmake "$colour" 40 30 | pnmtotiff > "$colour.tif" 2> /dev/null
done
tiffcp red.tif green.tif blue.tif three.tif
tiffcp red.tif green.tif blue.tif red.tif green.tif blue.tif red.tif green.tif eight.tif
printf 'hello\n' > hello.txt
for f in red.bmp wide.bmp dot.bmp three.tif eight.tif; do
    [ -s "$f" ] || { echo "FAIL: fixture $f was not made"; exit 1; }
done

# A page as the printer gets it: 1240 x 1754 pixels at 150 dpi on A4 (the
# server gives 20990 x 29704), white with a box of colour pasted at (x, y).
expected_page() {  # colour width height x y > ppm
    ppmmake white 1240 1754 > "$T/white.ppm"
    ppmmake "$1" "$2" "$3" | pnmpaste - "$4" "$5" "$T/white.ppm"
}

jobs_done() {
    lpstat -W completed -o 2> /dev/null | wc -l
}

# Waits until the queue is empty, at most 60 s (a loaded machine is slow).
wait_idle() {
    for _ in $(seq 1 300); do
        [ -z "$(lpstat -o 2> /dev/null)" ] && return 0
        sleep 0.2
    done
    return 1
}

no_spool_left() {  # case
    if [ -n "$(ls -A "$TMPDIR")" ]; then
        fail "$1: spool files left: $(ls -A "$TMPDIR")"
        rm -f "$TMPDIR"/*
    fi
}

# Prints and waits for the job's PDF; the output and status must be clean.
print_job() {  # case args...
    local name=$1
    shift
    rm -f "$T/out/job.pdf"
    local out
    out=$(timeout "$(limit 60)" "$VANTORIC" "$@" 2>&1)
    local status=$?
    [ "$status" = 0 ] || fail "$name: exit status $status, output: $out"
    [ -z "$out" ] || fail "$name: unexpected output: $out"
    wait_idle || fail "$name: the job did not finish"
    [ -s "$T/out/job.pdf" ] || { fail "$name: no PDF reached the printer"; return 1; }
    qpdf --check "$T/out/job.pdf" > /dev/null 2>&1 || fail "$name: qpdf --check fails"
    no_spool_left "$name"
    return 0
}

# A print that must fail with exactly this output and status 1, making no
# job and leaving no spool file.
print_refused() {  # expected-output args...
    local expected=$1
    shift
    local name="$*" before out status
    before=$(jobs_done)
    out=$(timeout "$(limit 20)" "$VANTORIC" "$@" 2>&1)
    status=$?
    [ "$status" = 1 ] || fail "$name: exit status $status"
    [ "$out" = "$expected" ] || fail "$name: output: $out"
    wait_idle
    [ "$(jobs_done)" = "$before" ] || fail "$name: a job was made"
    no_spool_left "$name"
    checked "$name"
}

pages_of() {
    pdfinfo "$T/out/job.pdf" 2> /dev/null | awk '/^Pages:/ {print $2}'
}

# Compares page n (1-based) of the job with a picture.
page_is() {  # case n expected.ppm
    rm -f "$T"/page-*
    pdfimages -png -f "$2" -l "$2" "$T/out/job.pdf" "$T/page" 2> /dev/null
    local png
    png=$(ls "$T"/page-*.png 2> /dev/null | head -n 1)
    [ -n "$png" ] || { fail "$1: page $2 holds no image"; return; }
    pngtopnm "$png" > "$T/page.ppm" 2> /dev/null
    cmp -s "$T/page.ppm" "$3" || fail "$1: page $2 differs from the expected picture"
}

{
    # Fitted: the 40 x 30 image becomes 1238 x 928 in the area x 1..1238, y 1..1752.
    if print_job "-p red.bmp" -p red.bmp; then
        [ "$(pages_of)" = 1 ] || fail "-p red.bmp: $(pages_of) pages"
        pdfinfo "$T/out/job.pdf" | awk '/^Page size:/ {
                ok = ($3 - 595 <= 1 && 595 - $3 <= 1 && $5 - 842 <= 1 && 842 - $5 <= 1 && $0 ~ /\(A4\)/)
                exit !ok }' || fail "-p red.bmp: page size: $(pdfinfo "$T/out/job.pdf" | grep 'Page size')"
        images=$(pdfimages -list "$T/out/job.pdf" | tail -n +3 | awk '{print $4, $5, $6, $13, $14}')
        [ "$images" = "1240 1754 rgb 150 150" ] || fail "-p red.bmp: images: $images"
        expected_page red 1238 928 1 413 > "$T/expected.ppm"
        page_is "-p red.bmp" 1 "$T/expected.ppm"
        last=$(tail -n 1 "$T/log/page_log")
        [[ "$last" == *" red.bmp" ]] || fail "-p red.bmp: page_log says: $last"
    fi
    checked "-p red.bmp"

    # 1=1: one image pixel per printer pixel from the top left of the area.
    if print_job "-p1 red.bmp" -p1 red.bmp; then
        expected_page red 40 30 1 1 > "$T/expected.ppm"
        page_is "-p1 red.bmp" 1 "$T/expected.ppm"
    fi
    checked "-p1 red.bmp"
    if print_job "-p1 wide.bmp" -p1 wide.bmp; then
        [ "$(pages_of)" = 1 ] || fail "-p1 wide.bmp: $(pages_of) pages"
        expected_page red 1238 100 1 1 > "$T/expected.ppm"
        page_is "-p1 wide.bmp" 1 "$T/expected.ppm"
    fi
    checked "-p1 wide.bmp"

    # A single pixel fitted: the widest square the area holds, centred.
    if print_job "-p dot.bmp" -p dot.bmp; then
        expected_page red 1238 1238 1 258 > "$T/expected.ppm"
        page_is "-p dot.bmp" 1 "$T/expected.ppm"
    fi
    checked "-p dot.bmp"

    # The job is named after the path as it was given.
    if print_job "-p my 100%.bmp" -p "my 100%.bmp"; then
        last=$(tail -n 1 "$T/log/page_log")
        [[ "$last" == *" my 100%.bmp" ]] || fail "-p 'my 100%.bmp': page_log says: $last"
    fi
    checked "-p 'my 100%.bmp'"

    # One page per TIFF page, in order.
    if print_job "-p three.tif" -p three.tif; then
        [ "$(pages_of)" = 3 ] || fail "-p three.tif: $(pages_of) pages"
        n=1
        for colour in red green blue; do
            expected_page "$colour" 1238 928 1 413 > "$T/expected.ppm"
            page_is "-p three.tif ($colour)" "$n" "$T/expected.ppm"
            n=$((n + 1))
        done
        checked "-p three.tif"
    fi

    # An image that cannot be read: the reader says why, and no job is made.
    print_refused "Error opening file nosuch.bmp"$'\n'"Nothing to print!" -p nosuch.bmp,bmp
}

# Plots: each page fitted with its aspect ratio, or at 1=1 in millimetres
# from the lower left corner of the area; the ink is found with pnmcrop.
printf 'BP;SP1;PA0,0;PD4000,0;PU;' > one2.plt
printf 'IN;SP1;PA0,0;PD400,0,400,400;PU;' > L.plt
printf 'IN;SP1;PA0,0;PD400,0,400,400;PU;WD Vantoric markup BP;IN;SP1;PA100,100;PD300,300;\003' > mk.plt
printf 'IN;SP1;PA0,0;PD100,100;PG;SP2;PA0,0;PD50,50;' > two.plt
printf 'BP;SP1;PA0,0;PD400000,40000;PU;' > slope.plt
printf 'IN;' > e.plt

# Page n of the job as $T/page.ppm.
job_page() {  # case n
    rm -f "$T"/page-*
    pdfimages -png -f "$2" -l "$2" "$T/out/job.pdf" "$T/page" 2> /dev/null
    local png
    png=$(ls "$T"/page-*.png 2> /dev/null | head -n 1)
    [ -n "$png" ] || { fail "$1: page $2 holds no image"; return 1; }
    pngtopnm "$png" > "$T/page.ppm" 2> /dev/null
}

# The ink of a picture: first and last column, first and last row (from 0).
ink_box() {  # ppm
    local size w h
    size=$(pnmfile "$1" | grep -o '[0-9]* by [0-9]*')
    w=${size%% by *} h=${size##* by }
    pnmcrop -white -verbose "$1" 2>&1 > /dev/null | awk -v w="$w" -v h="$h" '
        /Cropping/ { n = $3; if ($0 ~ /left/) l = n; if ($0 ~ /right/) r = n
                     if ($0 ~ /top/) t = n; if ($0 ~ /bottom/) b = n }
        END { print l + 0, w - 1 - r, t + 0, h - 1 - b }'
}

# The colours of a picture's ink, one "r g b" a line.
ink_colours() {  # ppm
    pnmcrop -white "$1" 2> /dev/null | ppmhist -noheader | awk '$1 $2 $3 != "255255255" {print $1, $2, $3}' | sort -u
}

{
    if print_job "-p one2.plt" -p one2.plt && job_page "-p one2.plt" 1; then
        [ "$(pages_of)" = 1 ] || fail "-p one2.plt: $(pages_of) pages"
        read -r l r t b <<< "$(ink_box "$T/page.ppm")"
        [ "$l" -le 3 ] && [ "$r" -ge 1236 ] && [ "$t" -ge 868 ] && [ "$b" -le 888 ] ||
            fail "-p one2.plt: ink $l..$r x $t..$b"
        [ "$(ink_colours "$T/page.ppm")" = "0 0 0" ] || fail "-p one2.plt: colours $(ink_colours "$T/page.ppm")"
    fi
    checked "-p one2.plt"

    # 100 mm at 150 dpi is 590.6 pixels, on the bottom of the area.
    if print_job "-p1 one2.plt" -p1 one2.plt && job_page "-p1 one2.plt" 1; then
        read -r l r t b <<< "$(ink_box "$T/page.ppm")"
        [ "$l" -le 3 ] && [ "$r" -ge 591 ] && [ "$r" -le 595 ] && [ "$t" -ge 1748 ] && [ "$b" -le 1753 ] ||
            fail "-p1 one2.plt: ink $l..$r x $t..$b"
    fi
    checked "-p1 one2.plt"

    if print_job "-p L.plt" -p L.plt && job_page "-p L.plt" 1; then
        [ "$(ink_colours "$T/page.ppm")" = "0 255 255" ] || fail "-p L.plt: colours $(ink_colours "$T/page.ppm")"
    fi
    checked "-p L.plt"

    # The markup is drawn over the drawing with its own pen: black.
    if print_job "-p mk.plt" -p mk.plt && job_page "-p mk.plt" 1; then
        colours=$(ink_colours "$T/page.ppm" | tr '\n' ';')
        [ "$colours" = "0 0 0;0 255 255;" ] || fail "-p mk.plt: colours $colours"
        read -r l r t b <<< "$(ink_box "$T/page.ppm")"
        # The middle of the L's box lies on the diagonal.
        pamcut -left $(((l + r) / 2 - 3)) -top $(((t + b) / 2 - 3)) -width 7 -height 7 "$T/page.ppm" > "$T/mid.ppm"
        [ "$(ink_colours "$T/mid.ppm")" = "0 0 0" ] || fail "-p mk.plt: the middle holds $(ink_colours "$T/mid.ppm")"
    fi
    checked "-p mk.plt"

    if print_job "-p two.plt" -p two.plt; then
        [ "$(pages_of)" = 2 ] || fail "-p two.plt: $(pages_of) pages"
    fi
    checked "-p two.plt"

    # A line far beyond the page keeps its slope of 1:10 up to the edge.
    if print_job "-p1 slope.plt" -p1 slope.plt && job_page "-p1 slope.plt" 1; then
        pamcut -left 1000 -width 1 "$T/page.ppm" > "$T/column.ppm"
        read -r l r t b <<< "$(ink_box "$T/column.ppm")"
        [ "$t" -ge 1648 ] && [ "$b" -le 1656 ] || fail "-p1 slope.plt: at column 1000 the ink is in rows $t..$b"
    fi
    checked "-p1 slope.plt"

    print_refused "Nothing to print!" -p e.plt,hpgl
}

# Models: the whole model fitted into the area, on the page's white; -p1
# changes nothing for them.
echo 'cube(1);' > cube.scad && openscad -q -o cube.stl cube.scad 2> /dev/null
printf 'solid x\n' > e.stl
# Binary, since the text scanner refuses "nan": a facet of non-finite corners and a plain one.
/usr/bin/python3 -c 'import struct, sys; n, i = float("nan"), float("inf"); f = [(n, 0, 0, i, 1, 0, -i, 0, 1), (0, 0, 0, 1, 0, 0, 0, 1, 0)]; sys.stdout.buffer.write(b"n".ljust(80) + struct.pack("<I", len(f)) + b"".join(struct.pack("<12fH", 0, 0, 0, *c, 0) for c in f))' > nan.stl
# A LightWave square of a white surface (diffuse 1), flat in x and z: seen
# from the top it faces the light, which shades it fully white.
/usr/bin/python3 -c '
import struct, sys
def chunk(name, body):
    body += b"\0" * (len(body) % 2)
    return name + struct.pack(">I", len(body)) + body
def sub(name, body):
    return name + struct.pack(">H", len(body)) + body
corners = [(0, 0, 0), (1, 0, 0), (1, 0, 1), (0, 0, 1)]
surface = b"white\0" + b"\0\0" + sub(b"COLR", struct.pack(">3fH", 1, 1, 1, 0)) + sub(b"DIFF", struct.pack(">fH", 1, 0))
form = (b"LWO2" + chunk(b"TAGS", b"white\0") + chunk(b"LAYR", struct.pack(">HH3f", 0, 0, 0, 0, 0) + b"\0\0")
        + chunk(b"PNTS", b"".join(struct.pack(">3f", *c) for c in corners))
        + chunk(b"POLS", b"FACE" + struct.pack(">5H", 4, 0, 1, 2, 3)) + chunk(b"PTAG", b"SURF" + struct.pack(">HH", 0, 0))
        + chunk(b"SURF", surface))
sys.stdout.buffer.write(chunk(b"FORM", form))' > white.lwo
{
    if print_job "-p cube.stl" -p cube.stl && job_page "-p cube.stl" 1; then
        [ "$(pages_of)" = 1 ] || fail "-p cube.stl: $(pages_of) pages"
        [ "$(ink_colours "$T/page.ppm")" = "216 216 216" ] || fail "-p cube.stl: colours $(ink_colours "$T/page.ppm")"
        read -r l r t b <<< "$(ink_box "$T/page.ppm")"
        w=$((r - l + 1)) h=$((b - t + 1))
        [ "$w" -ge 713 ] && [ "$w" -le 715 ] && [ "$h" -ge 713 ] && [ "$h" -le 715 ] &&
            [ $((l + r - 1239)) -ge -2 ] && [ $((l + r - 1239)) -le 2 ] &&
            [ $((t + b - 1753)) -ge -2 ] && [ $((t + b - 1753)) -le 2 ] ||
            fail "-p cube.stl: square $l..$r x $t..$b"
        cp "$T/page.ppm" "$T/cube.ppm"
    fi
    checked "-p cube.stl"
    if print_job "-p1 cube.stl" -p1 cube.stl && job_page "-p1 cube.stl" 1; then
        cmp -s "$T/page.ppm" "$T/cube.ppm" || fail "-p1 cube.stl: not the page of -p"
    fi
    checked "-p1 cube.stl"
    if print_job "-p cube.stl,stl,iso" -p cube.stl,stl,iso && job_page "-p cube.stl,stl,iso" 1; then
        [ "$(ink_colours "$T/page.ppm")" = "162 162 162" ] || fail "-p cube.stl,stl,iso: colours $(ink_colours "$T/page.ppm")"
    fi
    checked "-p cube.stl,stl,iso"
    print_refused "Nothing to print!" -p e.stl,stlt
    print_refused "Error opening file nosuch.stl" -p nosuch.stl,stl
    out=$(timeout "$(limit 60)" "$VANTORIC" -p nan.stl 2>&1)
    status=$?
    # The non-finite facet's three corners are skipped; the plain facet prints.
    [ "$status" = 0 ] && [ "$out" = "3 points with invalid coordinates were skipped." ] ||
        fail "-p nan.stl: status $status: $out"
    wait_idle
    checked "-p nan.stl"
    # On the page's white the brightest shade is a light grey, so the white
    # square shows as the ink of a square.
    if print_job "-p white.lwo,lwo,top" -p white.lwo,lwo,top && job_page "-p white.lwo,lwo,top" 1; then
        [ "$(ink_colours "$T/page.ppm")" = "230 230 230" ] ||
            fail "-p white.lwo,lwo,top: colours $(ink_colours "$T/page.ppm")"
        read -r l r t b <<< "$(ink_box "$T/page.ppm")"
        w=$((r - l + 1)) h=$((b - t + 1))
        [ "$w" -ge 860 ] && [ "$w" -le 890 ] && [ $((w - h)) -ge -2 ] && [ $((w - h)) -le 2 ] &&
            [ $((l + r - 1239)) -ge -2 ] && [ $((l + r - 1239)) -le 2 ] ||
            fail "-p white.lwo,lwo,top: square $l..$r x $t..$b"
    fi
    checked "-p white.lwo,lwo,top"
    out=$(CUPS_SERVER="$T/none.sock" timeout "$(limit 20)" "$VANTORIC" -p cube.stl 2>&1)
    status=$?
    [ "$status" = 1 ] && [ "$out" = "No default printer!" ] || fail "-p cube.stl without the service: $status: $out"
    checked "-p cube.stl without the print service"
}

# DXF drawings convert to nothing but print: ezdxf's unit cube of six faces
# on a red layer is the STL cube's square in red; a file of one bare
# section holds nothing; a code line that is no integer inside a skipped
# TEXT is shown, and the face after it still prints.
/usr/bin/python3 -c 'import ezdxf; from ezdxf.render import forms; doc = ezdxf.new("R12"); doc.layers.add("RED", color=1); forms.cube().render_3dfaces(doc.modelspace(), dxfattribs={"layer": "RED"}); doc.saveas("red.dxf")'
printf '0\nSECTION\n' > bare.dxf
printf '0\nSECTION\n2\nENTITIES\n0\nTEXT\nx\nhi\n0\n3DFACE\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n0\n22\n1\n32\n0\n0\nENDSEC\n0\nEOF\n' > textx.dxf
{
    if print_job "-p red.dxf" -p red.dxf && job_page "-p red.dxf" 1; then
        [ "$(pages_of)" = 1 ] || fail "-p red.dxf: $(pages_of) pages"
        [ "$(ink_colours "$T/page.ppm")" = "255 0 0" ] || fail "-p red.dxf: colours $(ink_colours "$T/page.ppm")"
        if [ -r "$T/cube.ppm" ]; then
            read -r l r t b <<< "$(ink_box "$T/page.ppm")"
            read -r cl cr ct cb <<< "$(ink_box "$T/cube.ppm")"
            for d in $((l - cl)) $((r - cr)) $((t - ct)) $((b - cb)); do
                [ "$d" -ge -1 ] && [ "$d" -le 1 ] ||
                    fail "-p red.dxf: square $l..$r x $t..$b, the cube's $cl..$cr x $ct..$cb"
            done
        fi
    fi
    checked "-p red.dxf"
    print_refused "Nothing to print!" -p bare.dxf,dxf
    rm -f "$T/out/job.pdf"
    out=$(timeout "$(limit 60)" "$VANTORIC" -p textx.dxf 2>&1)
    status=$?
    [ "$status" = 1 ] && [ "$out" = "Can not read integer value!" ] || fail "-p textx.dxf: status $status: $out"
    wait_idle || fail "-p textx.dxf: the job did not finish"
    [ -s "$T/out/job.pdf" ] || fail "-p textx.dxf: no PDF reached the printer"
    no_spool_left "-p textx.dxf"
    checked "-p textx.dxf"
}

# A text file does not print, and no job is made.
print_refused "Can't print this file type!" -p hello.txt

# A signal while an 8-page job spools at 600 dpi (about 100 MB a page in
# memory): the spool file goes, and the signal ends the process.
printf 'Dest capture printer-resolution=600dpi\n' > "$HOME/.cups/lpoptions"
for sig in TERM INT HUP; do
    name="SIG$sig while spooling"
    before=$(jobs_done)
    # With job control the background job does not ignore SIGINT.
    set -m
    "$VANTORIC" -p eight.tif > "$T/signal.out" 2>&1 &
    vpid=$!
    set +m
    spooling=no
    for _ in $(seq 1 "$(limit 1200)"); do
        if [ -n "$(find "$TMPDIR" -name 'vantoric-*' -size +0c 2> /dev/null)" ]; then
            spooling=yes
            break
        fi
        kill -0 "$vpid" 2> /dev/null || break
        sleep 0.05
    done
    [ "$spooling" = yes ] || fail "$name: no spool file was seen"
    kill -s "$sig" "$vpid" 2> /dev/null || fail "$name: the job ended before the signal"
    wait "$vpid"
    status=$?
    [ "$status" = $((128 + $(kill -l "$sig"))) ] || fail "$name: exit status $status: $(cat "$T/signal.out")"
    no_spool_left "$name"
    wait_idle
    [ "$(jobs_done)" = "$before" ] || fail "$name: a job was made"
    checked "$name"
done
rm -f "$HOME/.cups/lpoptions"

# A printer whose default media is Letter: the media chosen for the queue
# (lpoptions) when the printer offers it, else the printer's default, not A4.
add_printer letter "$HERE/../capture-letter.ppd"
for row in "-:letter" "iso_a4_210x297mm:A4" "A4:A4" "iso_a3_297x420mm:letter" "A3:letter"; do
    media=${row%%:*} expected=${row#*:}
    name="-p red.bmp on letter, media $media"
    # Written here: lpoptions itself would also pin the default printer.
    if [ "$media" = - ]; then
        rm -f "$HOME/.cups/lpoptions"
    else
        printf 'Dest letter media=%s\n' "$media" > "$HOME/.cups/lpoptions"
    fi
    if PRINTER=letter print_job "$name" -p red.bmp; then
        size=$(pdfinfo "$T/out/job.pdf" | awk '/^Page size:/ {print tolower($0)}')
        [[ "$size" == *"($(printf %s "$expected" | tr A-Z a-z))"* ]] || fail "$name: $size"
    fi
    checked "$name"
done
rm -f "$HOME/.cups/lpoptions"
lpadmin -x letter

# Failures of the printer: one line, exit 1, no spool file left; a client
# that keeps retrying is ended by the timeout (status 124).
printer_fails() {  # case expected-line-prefix [env...]
    local name=$1 prefix=$2
    shift 2
    local out status
    out=$(env "$@" timeout "$(limit 20)" "$VANTORIC" -p red.bmp 2>&1)
    status=$?
    [ "$status" = 1 ] || fail "$name: exit status $status"
    [ "$(printf '%s\n' "$out" | wc -l)" = 1 ] || fail "$name: not one line: $out"
    [[ "$out" == "$prefix"* ]] || fail "$name: output: $out"
    no_spool_left "$name"
    checked "$name"
}

{
    printer_fails "missing print service" "No default printer!" CUPS_SERVER="$T/none.sock"
    printer_fails "unwritable spool folder" "Can't print: " TMPDIR="$T/no/such/folder"

    before=$(jobs_done)
    cupsreject capture
    printer_fails "refusing queue" "Can't print: "
    cupsaccept capture
    wait_idle
    [ "$(jobs_done)" = "$before" ] || fail "refusing queue: a job was made"

    # The queue again, but nobody's default.
    lpadmin -x capture
    add_printer
    if lpstat -d 2> /dev/null | grep -q 'capture'; then
        fail "the re-added printer is still the default"
    fi
    printer_fails "no default printer" "No default printer!"
}

if [ "$failures" != 0 ]; then
    echo "$failures check(s) failed"
    echo "--- cupsd error_log (tail)"
    tail -n 30 "$T/log/error_log" 2> /dev/null
    exit 1
fi
echo "all printing checks passed"
exit 0
