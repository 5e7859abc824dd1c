// Fast paths: code that stands in for a general path and gives the same result, faster. A build
// with TPP_REFERENCE_PATHS=1 runs the general paths only, so that tests can compare the two.
#pragma once
#ifndef TPP_REFERENCE_PATHS
#define TPP_REFERENCE_PATHS 0
#endif
constexpr bool kFastPaths = TPP_REFERENCE_PATHS == 0;
