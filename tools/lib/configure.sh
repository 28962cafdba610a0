# The one configuration of build/ that the start command (tools/start.sh) and
# the test command (tools/test.sh) share. Both configure every option they
# depend on the same way, so neither leaves the cache in a state that changes
# what the other builds: the window, the tests and the benchmarks are always
# configured, and the start command merely builds fewer targets. Source this
# file; it defines:
#
#   orvanta_configure SOURCE BUILD [CMAKE_ARG...]
#       configures BUILD from SOURCE with the shared options; arguments after
#       BUILD come last and so override them (tools/test.sh's
#       EXTRA_CMAKE_ARGS, such as the sanitizer build's).
orvanta_configure() {
  local source=$1 build=$2
  shift 2
  cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" \
    -DORVANTA_BUILD_UI=ON -DORVANTA_BUILD_TESTS=ON -DORVANTA_BUILD_BENCH=ON \
    -DORVANTA_BUILD_PYTHON=ON -DORVANTA_BUILD_MAN=ON -DORVANTA_SANITIZE=OFF -DORVANTA_TSAN=OFF "$@"
}
