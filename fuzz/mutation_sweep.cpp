// Damaged copies of real Access files, made the same way every run: for every .mdb found under
// the paths given, N variants with 1 to 8 bytes changed at seeded random places, and (unless
// --no-truncations) the file cut at every page boundary. Each variant is opened in memory, every
// table is read whole, and the integrity check runs. Each must end in an error or in data; a
// crash, an exception, a variant slower than the time limit or memory past the limit stops the
// sweep with the file and variant named, so it can be made again with the same seed.
//   mdb_mutation_sweep [--variants N] [--seed S] [--limit-seconds T] [--memory-mb M]
//                      [--no-truncations] PATH...
// Exit: 0 all variants handled, 1 a finding, 77 no sample files found (the test is skipped).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "mdb/database.h"

#if defined(__SANITIZE_ADDRESS__)
#define SWEEP_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SWEEP_UNDER_ASAN 1
#endif
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  uint64_t variants = 10000;
  uint64_t seed = 20261216;
  double limitSeconds = 10;
  uint64_t memoryMb = 256;
  bool truncations = true;
  std::vector<std::string> paths;
};

struct Figures {
  uint64_t variants = 0;
  uint64_t openErrors = 0;     // refused at open
  uint64_t readErrors = 0;     // opened, but a table or the check reported an error
  uint64_t checkFindings = 0;  // read whole, the integrity check listed problems
  uint64_t clean = 0;          // read whole, nothing found
  double slowest = 0;
  std::string slowestWhat;
};

// What the watchdog reports if a variant runs past the limit.
std::atomic<int64_t> variantStart{0};
char current[512] = "";

enum class Outcome { OpenError, ReadError, CheckFinding, Clean };

// Opens one image and reads everything the engine can read from it.
Outcome exercise(std::vector<uint8_t> image) {
  auto db = mdb::Database::open(std::make_unique<mdb::MemoryFileBackend>(std::move(image), "variant.mdb", false));
  if (!db) return Outcome::OpenError;
  bool failed = false;
  for (const auto& name : (*db)->tableNames(true)) {
    auto table = (*db)->table(name);
    if (!table) {
      failed = true;
      continue;
    }
    auto rows = table->read();
    if (!rows) failed = true;
  }
  auto report = (*db)->check();
  if (!report) return Outcome::ReadError;
  if (failed) return Outcome::ReadError;
  return report->problems.empty() ? Outcome::Clean : Outcome::CheckFinding;
}

void run(const std::string& what, std::vector<uint8_t> image, Figures& f) {
  std::snprintf(current, sizeof current, "%s", what.c_str());
  auto start = Clock::now();
  variantStart.store(start.time_since_epoch().count());
  Outcome o = exercise(std::move(image));
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  variantStart.store(0);
  ++f.variants;
  switch (o) {
    case Outcome::OpenError: ++f.openErrors; break;
    case Outcome::ReadError: ++f.readErrors; break;
    case Outcome::CheckFinding: ++f.checkFindings; break;
    case Outcome::Clean: ++f.clean; break;
  }
  if (seconds > f.slowest) {
    f.slowest = seconds;
    f.slowestWhat = what;
  }
}

std::vector<std::string> samples(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(p, ec)) {
      out.push_back(p);
      continue;
    }
    for (const auto& e : std::filesystem::recursive_directory_iterator(p, ec)) {
      std::string ext = e.path().extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
      if (e.is_regular_file() && ext == ".mdb") out.push_back(e.path().string());
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--variants") {
      if (auto v = next()) o.variants = std::strtoull(v, nullptr, 10);
      else return false;
    } else if (a == "--seed") {
      if (auto v = next()) o.seed = std::strtoull(v, nullptr, 10);
      else return false;
    } else if (a == "--limit-seconds") {
      if (auto v = next()) o.limitSeconds = std::strtod(v, nullptr);
      else return false;
    } else if (a == "--memory-mb") {
      if (auto v = next()) o.memoryMb = std::strtoull(v, nullptr, 10);
      else return false;
    } else if (a == "--no-truncations") {
      o.truncations = false;
    } else if (a.rfind("--", 0) == 0) {
      return false;
    } else {
      o.paths.push_back(a);
    }
  }
  return !o.paths.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!parse(argc, argv, opt)) {
    std::fprintf(stderr,
                 "usage: %s [--variants N] [--seed S] [--limit-seconds T] [--memory-mb M] [--no-truncations] PATH...\n",
                 argv[0]);
    return 2;
  }
  const auto files = samples(opt.paths);
  if (files.empty()) {
    std::printf("no .mdb sample files under the paths given; nothing to sweep\n");
    return 77;
  }
  // Address space, not resident memory, is what a limit can hold; sanitizer builds reserve
  // terabytes of shadow address space, so there the limit is left to the sanitizer.
#if !defined(SWEEP_UNDER_ASAN)
  rlimit lim{opt.memoryMb << 20, opt.memoryMb << 20};
  if (::setrlimit(RLIMIT_AS, &lim) != 0) std::perror("setrlimit");
#endif
  std::thread watchdog([&] {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      int64_t s = variantStart.load();
      if (s == 0) continue;
      double running = std::chrono::duration<double>(Clock::now().time_since_epoch() - Clock::duration(s)).count();
      if (running > opt.limitSeconds) {
        std::fprintf(stderr, "HANG: %s ran for more than %.0f s\n", current, opt.limitSeconds);
        std::fflush(stderr);
        std::_Exit(1);
      }
    }
  });
  watchdog.detach();

  Figures f;
  const auto began = Clock::now();
  for (size_t fi = 0; fi < files.size(); ++fi) {
    const std::string& file = files[fi];
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (original.empty()) continue;
    // One generator per file, so a file's variants do not change when others are added.
    std::seed_seq seq{opt.seed,
                      static_cast<uint64_t>(std::hash<std::string>{}(std::filesystem::path(file).filename().string()))};
    std::mt19937_64 rng(seq);
    for (uint64_t v = 0; v < opt.variants; ++v) {
      std::vector<uint8_t> image = original;
      const int changes = 1 + static_cast<int>(rng() % 8);
      std::string what = file + " variant " + std::to_string(v) + ":";
      for (int c = 0; c < changes; ++c) {
        size_t at = rng() % image.size();
        uint8_t to = static_cast<uint8_t>(image[at] ^ (1 + rng() % 255));  // always a different byte
        image[at] = to;
        char buf[48];
        std::snprintf(buf, sizeof buf, " [%zu]=%02x", at, to);
        what += buf;
      }
      run(what, std::move(image), f);
    }
    if (opt.truncations) {
      const size_t page = original.size() > 0x14 && original[0x14] == 0 ? 2048 : 4096;
      for (size_t cut = 0; cut < original.size(); cut += page)
        run(file + " cut at " + std::to_string(cut), std::vector<uint8_t>(original.begin(), original.begin() + cut), f);
    }
  }
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  const double total = std::chrono::duration<double>(Clock::now() - began).count();
  std::printf("files %zu, variants %llu: open refused %llu, read error %llu, check findings %llu, clean %llu\n",
              files.size(), static_cast<unsigned long long>(f.variants), static_cast<unsigned long long>(f.openErrors),
              static_cast<unsigned long long>(f.readErrors), static_cast<unsigned long long>(f.checkFindings),
              static_cast<unsigned long long>(f.clean));
  std::printf("slowest %.3f s (%s); total %.1f s; peak RSS %ld MiB\n", f.slowest, f.slowestWhat.c_str(), total,
              ru.ru_maxrss / 1024);
  return 0;
}
