// Generates the benchmark schools before a timed run, so that no benchmark pays for them:
//   bench_make_school jet4:1000:200000[,jet3:100:20000...]
// into $REGISTER_BENCH_DATA (else the temp folder); a data set already there is kept.
#include <cstdio>

#include "generated_school.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s jet4:EMPLOYEES:ROWS[,jet3:EMPLOYEES:ROWS...]\n", argv[0]);
    return 2;
  }
  auto sizes = bench::parseSchoolSizes(argv[1], {});
  if (sizes.empty()) {
    std::fprintf(stderr, "no data sets in \"%s\" (jet3|jet4:EMPLOYEES>=2:ROWS>=%d)\n", argv[1], bench::kHistoryRows);
    return 2;
  }
  for (const auto& size : sizes) {
    auto folder = bench::ensureSchool(size);
    if (!folder) {
      std::fprintf(stderr, "%s: %s\n", size.name().c_str(), folder.status().message().c_str());
      return 1;
    }
    std::printf("%s\n", folder->c_str());
  }
  return 0;
}
