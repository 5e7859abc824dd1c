#!/usr/bin/env bash
# Installs a build into a scratch prefix and uses it from outside as an engine's build would:
# the CMake package and, separately, pkg-config build the minimal C host, which then runs on a
# text, and a host of the module and the input layer (input_host.c), which reads an SSML text
# through both; the installed tppcat runs too. Then the packages of the build (Debian packages for
# native, the zip for win32) are made and their contents checked, the Debian packages by
# lintian too when it is installed (scripts/setup package). Run from the source tree.
# Usage: run-consumer-test.sh BUILD_DIR native|win32 C_COMPILER [TOOLCHAIN_FILE WINE]
set -u
build=$1 target=$2 cc=$3 toolchain=${4:-} wine=${5:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
host_source=$PWD/tools/minimal-host/minimal_host.c
input_host_source=$PWD/tests/consumer/input_host.c  # the consumer project's own second host
text=$PWD/examples/hello.txt
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
libdir=${libdir:-lib}
examples=share/quilla60/examples

# Runs a host program built here; on win32 it sits in the prefix's bin beside the DLL.
run_host() {
    local program=$1 label=$2
    if [ "$target" = win32 ]; then
        cp "$program" "$prefix/bin/" && program=$prefix/bin/$(basename "$program")
        $wine "$program" "$text" >"$scratch/out" 2>&1
    else
        LD_LIBRARY_PATH=$prefix/$libdir "$program" "$text" >"$scratch/out" 2>&1
    fi
    local status=$?
    if [ $status -ne 0 ]; then
        fail "$label: exit status $status: $(head -c 300 "$scratch/out")"
    elif ! grep -qF 'message 1: "Hello, world."' "$scratch/out" || ! grep -qF "version $version" "$scratch/out"; then
        fail "$label: unexpected output (want the first message and the banner of version $version): $(head -c 300 "$scratch/out")"
    fi
}

# Runs the host of the module and the input layer, which checks what it reads itself; the
# bookmark's line shows where the layer maps it (byte 21, the 20th character: "ﬁ" is 3 bytes).
run_input_host() {
    local program=$1 label=$2 libraries=${3:-$prefix/$libdir}
    if [ "$target" = win32 ]; then
        cp "$program" "$prefix/bin/" && program=$prefix/bin/$(basename "$program")
        $wine "$program" >"$scratch/out" 2>&1
    else
        LD_LIBRARY_PATH=$libraries "$program" >"$scratch/out" 2>&1
    fi
    local status=$? want
    want=$(printf '%s\n' 'message 1: "The first word."' 'bookmark 1 "here" at input 21, line 1 column 20' 'transliterated 1')
    if [ $status -ne 0 ] || [ "$(tr -d '\r' <"$scratch/out")" != "$want" ]; then
        fail "$label: exit status $status, output: $(head -c 500 "$scratch/out")"
    fi
}

# The manual page (gzip -9n) carries the project's version, and every example text it names is
# installed where it says.
check_manual_page() {
    local page=$1 root=$2 text folder named
    text=$(gzip -dc "$page") || { fail "$page is not compressed with gzip"; return; }
    # Bytes 4 to 7 of a gzip file are its time stamp, which gzip -n leaves zero.
    [ "$(head -c 8 "$page" | tail -c 4 | od -An -tx1 | tr -d ' ')" = 00000000 ] ||
        fail "$page keeps a time stamp (not compressed with gzip -n)"
    grep -qE "^\.TH TPPCAT 1 .*\"QUILLA60 $version\"" <<<"$text" ||
        fail "the manual page is not of version $version: $(grep '^\.TH' <<<"$text")"
    folder=$(sed -n '/^\.SH EXAMPLES/,/^\.SH /p' <<<"$text" | grep -oE '/usr/[^ ()\\]*examples' | head -n 1)
    [ -n "$folder" ] || { fail "the manual page's examples name no folder of examples"; return; }
    named=$(sed -n '/^\.SH EXAMPLES/,/^\.SH /p' <<<"$text" | grep -oE '[a-z0-9-]+\.txt' | sort -u)
    [ -n "$named" ] || fail "the manual page's examples name no text"
    for example in $named; do
        [ -f "$root$folder/$example" ] || fail "the manual page names $folder/$example, which the package lacks"
    done
}

# lintian on the Debian packages: any error or warning fails. It warns that it runs as root
# when it does, which is no finding about the packages.
check_lintian() {
    if ! command -v lintian >/dev/null 2>&1; then
        echo "SKIP: lintian is not installed (scripts/setup package installs it): the packages were not checked"
        return
    fi
    local report
    report=$(lintian --tag-display-limit 0 "$@" 2>&1 | grep -vxF 'running with root privileges is not recommended!')
    [ -z "$report" ] || { fail "lintian finds faults in the packages:"; echo "$report"; }
}

# Installed, then moved: the CMake package and the pkg-config file find their prefix themselves.
cmake --install "$build" --prefix "$scratch/installed" >"$scratch/install.log" || {
    cat "$scratch/install.log"; exit 1; }
prefix=$scratch/prefix
mv "$scratch/installed" "$prefix"

# Exactly these files: no test program, benchmark, other tool or test build of the library.
if [ "$target" = win32 ]; then
    expected="INSTALL.txt LICENSE.txt bin/QUILLA60.DLL bin/tppcat.exe lib/libquilla60.a
              lib/quilla60.def share/man/man1/tppcat.1 bin/QUILLA60_INPUT.DLL lib/libquilla60_input.a"
else
    expected="bin/tppcat share/doc/quilla60/LICENSE share/man/man1/tppcat.1.gz"
    # Each library as its versioned file with its SONAME and the links to it.
    for library in libquilla60 libquilla60_input; do
        library_file=$(basename "$(readlink -f "$build/$library.so")")
        expected="$expected $libdir/$library.so $libdir/$library.so.1 $libdir/$library_file"
        soname=$(objdump -p "$prefix/$libdir/$library.so" | awk '$1 == "SONAME" {print $2}')
        [ "$soname" = $library.so.1 ] || fail "the SONAME of $library is \"$soname\", not $library.so.1"
        [ -L "$prefix/$libdir/$library.so" ] && [ -L "$prefix/$libdir/$library.so.1" ] ||
            fail "$library.so and $library.so.1 are not links to the versioned file"
    done
    # The layer exports its own functions only.
    others=$(nm -D --defined-only "$prefix/$libdir/libquilla60_input.so" | awk '$NF !~ /^tppin_/ {print $NF}')
    [ -z "$others" ] || fail "libquilla60_input.so exports more than the layer's functions: $others"
fi
expected="$expected include/quilla60.h include/quilla60_input.h
          $libdir/cmake/quilla60/quilla60-config.cmake $libdir/cmake/quilla60/quilla60-config-version.cmake
          $libdir/pkgconfig/quilla60.pc $libdir/pkgconfig/quilla60-input.pc share/doc/quilla60/README.md
          share/tppcat/tppcat-message.schema.json"
for example in examples/*; do expected="$expected $examples/${example#examples/}"; done
# The Python package, where the build has it, in the prefix's site-packages.
python_dir= python= extension=
if grep -qx 'QUILLA60_PYTHON:BOOL=ON' "$build/CMakeCache.txt"; then
    python_dir=$(sed -n 's/^QUILLA60_PYTHON_INSTALL_DIR:STRING=//p' "$build/CMakeCache.txt")
    python=$(sed -n 's/^_Python3_EXECUTABLE:INTERNAL=//p' "$build/CMakeCache.txt")
    extension=$(cd "$build/python/quilla60" && ls _quilla60*.so)
    for file in __init__.py __init__.pyi __main__.py _speech.py _types.py py.typed "$extension"; do
        expected="$expected $python_dir/quilla60/$file"
    done
fi
installed=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
wanted=$(tr -s ' \n' '\n' <<<"$expected" | grep -v '^$' | LC_ALL=C sort)
if [ "$installed" != "$wanted" ]; then
    fail "the install holds other files than expected:"
    diff <(echo "$wanted") <(echo "$installed") | grep '^[<>]' | sed 's/^</  missing:/; s/^>/  extra:/'
fi

# find_package(quilla60), through the prefix path as any project finds it.
consumer_options=(-G Ninja -DCMAKE_C_COMPILER="$cc" -DHOST_SOURCE="$host_source" -DCMAKE_PREFIX_PATH="$prefix")
if [ "$target" = win32 ]; then
    # A cross build searches packages only below the toolchain's root paths; the package's
    # folder is named directly, as a cross-building engine does.
    consumer_options+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -Dquilla60_DIR="$prefix/$libdir/cmake/quilla60")
fi
if cmake -S tests/consumer -B "$scratch/consumer" "${consumer_options[@]}" >"$scratch/configure.log" 2>&1 &&
   cmake --build "$scratch/consumer" >"$scratch/build.log" 2>&1; then
    run_host "$scratch/consumer/consumer_host$([ "$target" = win32 ] && echo .exe)" "host built with find_package"
    run_input_host "$scratch/consumer/consumer_input_host$([ "$target" = win32 ] && echo .exe)" \
        "input layer host built with find_package"
else
    fail "the consumer project with find_package(quilla60) does not build:"
    tail -n 30 "$scratch/configure.log" "$scratch/build.log"
fi

# pkg-config, with no other folder to look in.
if flags=$(PKG_CONFIG_LIBDIR=$prefix/$libdir/pkgconfig pkg-config --cflags --libs quilla60); then
    host=$scratch/pkg_config_host$([ "$target" = win32 ] && echo .exe)
    # shellcheck disable=SC2086  # flags is a list of words
    if "$cc" -Wall -Werror -o "$host" "$host_source" $flags 2>"$scratch/cc.log"; then
        run_host "$host" "host built with pkg-config"
    else
        fail "the host does not build with pkg-config's flags ($flags): $(head -c 500 "$scratch/cc.log")"
    fi
    pc_version=$(PKG_CONFIG_LIBDIR=$prefix/$libdir/pkgconfig pkg-config --modversion quilla60)
    [ "$pc_version" = "$version" ] || fail "pkg-config gives version $pc_version, the project $version"
else
    fail "pkg-config does not find quilla60 in $prefix/$libdir/pkgconfig"
fi

# pkg-config for the input layer. Natively it names Debian's expat (Requires.private), so the
# system's own folders are searched after the prefix; on Windows expat is inside the DLL.
pc_path=$prefix/$libdir/pkgconfig
[ "$target" = win32 ] || pc_path=$pc_path:$(pkg-config --variable pc_path pkg-config)
if flags=$(PKG_CONFIG_LIBDIR=$pc_path pkg-config --cflags --libs quilla60 quilla60-input); then
    host=$scratch/pkg_config_input_host$([ "$target" = win32 ] && echo .exe)
    # shellcheck disable=SC2086  # flags is a list of words
    if "$cc" -Wall -Werror -o "$host" "$input_host_source" $flags 2>"$scratch/cc.log"; then
        run_input_host "$host" "input layer host built with pkg-config"
    else
        fail "the input layer host does not build with pkg-config's flags ($flags): $(head -c 500 "$scratch/cc.log")"
    fi
    private=$(PKG_CONFIG_LIBDIR=$pc_path pkg-config --print-requires-private quilla60-input)
    want_private=expat
    [ "$target" = win32 ] && want_private=
    [ "$private" = "$want_private" ] ||
        fail "quilla60-input.pc's Requires.private is \"$private\", not \"$want_private\""
    pc_version=$(PKG_CONFIG_LIBDIR=$pc_path pkg-config --modversion quilla60-input)
    [ "$pc_version" = "$version" ] || fail "pkg-config gives quilla60-input version $pc_version, the project $version"
else
    fail "pkg-config does not find quilla60-input in $prefix/$libdir/pkgconfig"
fi

# The installed tppcat finds the installed module by itself.
if [ "$target" = win32 ]; then
    $wine "$prefix/bin/tppcat.exe" examples/hello.txt >"$scratch/tppcat.out" 2>&1
else
    env -u LD_LIBRARY_PATH "$prefix/bin/tppcat" examples/hello.txt >"$scratch/tppcat.out" 2>&1
fi
diff -u tools/tppcat/tests/expected/hello.txt "$scratch/tppcat.out" >"$scratch/diff" ||
    { fail "the installed tppcat differs from the expected output:"; head -n 20 "$scratch/diff"; }

# The installed Python package finds the installed module by itself.
if [ -n "$python_dir" ]; then
    got=$(env -u LD_LIBRARY_PATH PYTHONPATH="$prefix/$python_dir" "$python" -c \
          'import quilla60; print([m.text for m in quilla60.read("Dr. Smith left. He said yes.")]); print(quilla60._quilla60._library_path())' 2>&1)
    [ "$(head -n 1 <<<"$got")" = "['Dr. Smith left.', 'He said yes.']" ] ||
        fail "the installed Python package: $(head -c 300 <<<"$got")"
    [[ "$(tail -n 1 <<<"$got")" == "$prefix"/* ]] || fail "the installed Python package loaded $(tail -n 1 <<<"$got")"
fi

# The packages, made from this build by CPack and opened as a user would open them.
if ! cpack --config "$build/CPackConfig.cmake" -B "$scratch/packages" >"$scratch/cpack.log" 2>&1; then
    fail "cpack: $(tail -n 20 "$scratch/cpack.log")"
elif [ "$target" = win32 ]; then
    zip=$(ls "$scratch"/packages/*.zip)
    listing=$(unzip -Z1 "$zip")
    for file in bin/QUILLA60.DLL bin/tppcat.exe include/quilla60.h lib/libquilla60.a lib/quilla60.def \
                bin/QUILLA60_INPUT.DLL include/quilla60_input.h lib/libquilla60_input.a INSTALL.txt LICENSE.txt "$examples/tour.txt"; do
        grep -qE "^[^/]+/$file\$" <<<"$listing" || fail "$(basename "$zip") lacks $file"
    done
    unzip -q "$zip" -d "$scratch/unzipped"
    grep -qF "regsvr32" "$scratch"/unzipped/*/INSTALL.txt || fail "the install note does not say regsvr32"
else
    declare -A contents=(
        [libquilla60-1]="./usr/$libdir/libquilla60.so.1 ./usr/share/doc/quilla60/README.md"
        [libquilla60-input1]="./usr/$libdir/libquilla60_input.so.1"
        [libquilla60-dev]="./usr/include/quilla60.h ./usr/$libdir/libquilla60.so ./usr/$libdir/pkgconfig/quilla60.pc
                           ./usr/$libdir/cmake/quilla60/quilla60-config.cmake ./usr/include/quilla60_input.h
                           ./usr/$libdir/libquilla60_input.so ./usr/$libdir/pkgconfig/quilla60-input.pc"
        [tppcat]="./usr/bin/tppcat ./usr/share/man/man1/tppcat.1.gz ./usr/$examples/tour.txt
                  ./usr/share/tppcat/tppcat-message.schema.json")
    declare -A depends=([libquilla60-1]="libc6" [libquilla60-input1]="libexpat1"
                        [libquilla60-dev]="libquilla60-1 (= $version), libquilla60-input1 (= $version)"
                        [tppcat]="libquilla60-1 (>= $version)")
    if [ -n "$python_dir" ]; then
        contents[python3-quilla60]="./usr/$python_dir/quilla60/__init__.py ./usr/$python_dir/quilla60/$extension"
        depends[python3-quilla60]="libquilla60-1 (>= $version), python3 (>= "
    fi
    for package in "${!contents[@]}"; do
        deb=$scratch/packages/${package}_${version}_$(dpkg --print-architecture).deb
        if [ ! -f "$deb" ]; then fail "cpack made no $(basename "$deb")"; continue; fi
        listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
        for file in ${contents[$package]} ./usr/share/doc/$package/copyright ./usr/share/doc/$package/changelog.gz; do
            grep -qxF "$file" <<<"$listing" || fail "$package lacks $file"
        done
        ! grep -qE 'tests|bench|minimal_host|fuzz' <<<"$listing" || fail "$package holds test or bench files"
        dpkg-deb -f "$deb" Depends | grep -qF "${depends[$package]}" ||
            fail "$package does not depend on ${depends[$package]}: $(dpkg-deb -f "$deb" Depends)"
        dpkg-deb -x "$deb" "$scratch/root"
    done
    # Each library's package declares its SONAME in shlibs and refreshes the loader's cache
    # through dpkg's trigger.
    for pair in libquilla60-1:"libquilla60 1" libquilla60-input1:"libquilla60_input 1"; do
        package=${pair%%:*} deb=$scratch/packages/${pair%%:*}_${version}_$(dpkg --print-architecture).deb
        [ -f "$deb" ] || continue
        [[ "$(dpkg-deb -I "$deb" shlibs 2>&1)" == "${pair#*:} $package "* ]] ||
            fail "$package's shlibs is not \"${pair#*:} $package ...\": $(dpkg-deb -I "$deb" shlibs 2>&1)"
        grep -qx 'activate-noawait ldconfig' <(dpkg-deb -I "$deb" triggers 2>&1) ||
            fail "$package has no ldconfig trigger"
    done
    # The host of the input layer runs with the packaged libraries.
    [ -x "$scratch/pkg_config_input_host" ] &&
        run_input_host "$scratch/pkg_config_input_host" "input layer host with the packaged libraries" "$scratch/root/usr/$libdir"
    # Unpacked into a scratch root, the packaged tppcat runs with the packaged module.
    env -u LD_LIBRARY_PATH "$scratch/root/usr/bin/tppcat" examples/hello.txt >"$scratch/tppcat.out" 2>&1
    diff -u tools/tppcat/tests/expected/hello.txt "$scratch/tppcat.out" >"$scratch/diff" ||
        { fail "the packaged tppcat differs from the expected output:"; head -n 20 "$scratch/diff"; }
    check_manual_page "$scratch/root/usr/share/man/man1/tppcat.1.gz" "$scratch/root"
    # The packaged Python package reads with the packaged module, found beside it in the root.
    if [ -n "$python_dir" ]; then
        got=$(env -u LD_LIBRARY_PATH PYTHONPATH="$scratch/root/usr/$python_dir" "$python" -c \
              'import quilla60; print([m.text for m in quilla60.read("Dr. Smith left. He said yes.")]); print(quilla60._quilla60._library_path())' 2>&1)
        [ "$(head -n 1 <<<"$got")" = "['Dr. Smith left.', 'He said yes.']" ] ||
            fail "the packaged Python package: $(head -c 300 <<<"$got")"
        [[ "$(tail -n 1 <<<"$got")" == "$scratch/root/"* ]] || fail "the packaged Python package loaded $(tail -n 1 <<<"$got")"
    fi
    check_lintian "$scratch"/packages/*.deb
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "all passed"
