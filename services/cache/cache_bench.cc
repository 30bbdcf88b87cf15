// Disk cache timings: set and get-after-memory-miss of 10 KB, 100 KB and 1 MB JSON values with
// 300 other keys in the file, packed with zlib and with xz; the stored size of each value; the
// ratio of get-after-miss to re-reading and parsing the whole file on every miss; and the cold
// get: the first get of a store just opened, with the file dropped from the page cache.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "services/cache/store.h"
#include "services/common/file_io.h"

namespace zelmora::cache {
namespace {

namespace fs = std::filesystem;

Json menu_of_size(std::size_t bytes) {
  Json items = Json::array();
  for (std::size_t i = 0, size = 2; size < bytes; ++i) {
    items.push_back({{"id", i},
                     {"name", "Dish " + std::to_string(i * 7919 % 10007)},
                     {"price", static_cast<double>(i % 500) + 0.5},
                     {"category", "cat-" + std::to_string(i % 17)},
                     {"is_available", i % 3 != 0}});
    size += items.back().dump().size() + 1;
  }
  return items;
}

struct Fixture {
  fs::path dir;
  std::shared_ptr<CacheStore> writer;  // sets the values
  std::shared_ptr<CacheStore> reader;  // empty memory: every get misses
  Json value;
  SetOptions options;
};

std::shared_ptr<CacheStore> open_store(const fs::path& dir) {
  StoreOptions options;
  options.directory = dir;
  options.run_cleanup_thread = false;
  return *CacheStore::open(options);
}

Fixture& fixture(std::size_t bytes, Method method) {
  static std::map<std::pair<std::size_t, Method>, Fixture> fixtures;
  auto [it, fresh] = fixtures.try_emplace({bytes, method});
  Fixture& f = it->second;
  if (fresh) {
    f.dir = fs::temp_directory_path() /
            ("zelmora-cache-bench-" + std::to_string(::getpid()) + "-" + std::to_string(bytes) +
             "-" + std::to_string(static_cast<int>(method)));
    fs::remove_all(f.dir);
    f.writer = open_store(f.dir);
    for (int i = 0; i < 300; ++i)
      (void)f.writer->set("other_" + std::to_string(i), menu_of_size(300 + i * 5), {});
    f.value = menu_of_size(bytes);
    f.options.method = method;
    (void)f.writer->set("big", f.value, f.options);
    f.reader = open_store(f.dir);
  }
  return f;
}

void set_labels(benchmark::State& state, Fixture& f) {
  auto file = services::read_whole_file(f.writer->file_path());
  Json doc = Json::parse(**file);
  state.counters["stored_bytes"] = static_cast<double>(doc["big"]["value"].dump().size());
  state.counters["json_bytes"] = static_cast<double>(f.value.dump().size());
  state.counters["file_bytes"] = static_cast<double>((*file)->size());
}

void BM_Set(benchmark::State& state, Method method) {
  Fixture& f = fixture(state.range(0), method);
  for (auto _ : state) {
    auto done = f.writer->set("big", f.value, f.options);
    if (!done) state.SkipWithError(done.error().c_str());
  }
  set_labels(state, f);
}

void BM_GetAfterMiss(benchmark::State& state, Method method) {
  Fixture& f = fixture(state.range(0), method);
  for (auto _ : state) {
    auto value = f.reader->get("big");
    if (!value || value->size() != f.value.size()) state.SkipWithError("wrong value");
    benchmark::DoNotOptimize(value);
  }
}

// Asks the kernel to forget the file's cached pages (they are clean, so it can), so that the
// next read comes from the disk as after a restart of the machine.
void drop_from_page_cache(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

// The first get after the host starts: a new store, nothing in memory, the file not yet read.
void BM_GetCold(benchmark::State& state, Method method) {
  Fixture& f = fixture(state.range(0), method);
  for (auto _ : state) {
    state.PauseTiming();
    drop_from_page_cache(f.writer->file_path());
    state.ResumeTiming();
    auto store = open_store(f.dir);
    auto value = store->get("big");
    if (!value || value->size() != f.value.size()) state.SkipWithError("wrong value");
    benchmark::DoNotOptimize(value);
  }
}

// What a get costs when every miss re-reads and parses the file before unpacking.
void BM_ReparseFile(benchmark::State& state, Method method) {
  Fixture& f = fixture(state.range(0), method);
  for (auto _ : state) {
    auto file = services::read_whole_file(f.reader->file_path());
    Json doc = Json::parse(**file);
    auto value = unpack_value(doc["big"]["value"].get<std::string>());
    if (!value) state.SkipWithError(value.error().c_str());
    benchmark::DoNotOptimize(value);
  }
}

constexpr std::int64_t kSizes[] = {10'000, 100'000, 1'000'000};

void register_all() {
  for (auto [name, method] : {std::pair{"zlib", Method::kZlib}, std::pair{"xz", Method::kXz}}) {
    for (auto [kind, fn] :
         {std::pair{"Set", &BM_Set}, std::pair{"GetAfterMiss", &BM_GetAfterMiss},
          std::pair{"GetCold", &BM_GetCold}, std::pair{"ReparseFile", &BM_ReparseFile}}) {
      auto* b = benchmark::RegisterBenchmark((std::string(kind) + "/" + name).c_str(), fn, method);
      for (auto size : kSizes) b->Arg(size);
      b->Unit(benchmark::kMicrosecond)->MinTime(0.2);
    }
  }
}

// Collects CPU and real time per run name so that main can print ratios.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // CPU time: the machine may be shared, which inflates wall-clock times unevenly. Real time
    // too, for the cold get, whose wait for the disk is no CPU time.
    for (const auto& run : runs) {
      std::string name = run.benchmark_name();
      name = name.substr(0, name.find("/min_time"));
      times[name] = run.GetAdjustedCPUTime();
      real_times[name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
  std::map<std::string, double> real_times;
};

}  // namespace
}  // namespace zelmora::cache

int main(int argc, char** argv) {
  using namespace zelmora::cache;
  benchmark::Initialize(&argc, argv);
  register_all();
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  // Calls print(suffix, a, b) with the CPU times of runs A/suffix and B/suffix where both ran.
  auto pairs = [&](const std::string& a, const std::string& b, auto print) {
    for (const char* method : {"zlib", "xz"}) {
      for (auto size : kSizes) {
        const std::string suffix = std::string(method) + "/" + std::to_string(size);
        auto first = collector.times.find(a + "/" + suffix);
        auto second = collector.times.find(b + "/" + suffix);
        if (first != collector.times.end() && second != collector.times.end())
          print(suffix, first->second, second->second);
      }
    }
  };
  std::printf(
      "\nget after a memory miss vs. re-reading and parsing the file, CPU time (lower is "
      "better)\n");
  pairs("GetAfterMiss", "ReparseFile", [](const std::string& suffix, double ours, double plain) {
    std::printf("  %-13s get %10.1f us  re-read+parse %10.1f us  ratio %.3f\n", suffix.c_str(),
                ours, plain, ours / plain);
  });
  std::printf(
      "\ncold get (new store, file dropped from the page cache) vs. warm get after a memory "
      "miss\n");
  pairs("GetCold", "GetAfterMiss", [&](const std::string& suffix, double cold, double warm) {
    std::printf("  %-13s cold %10.1f us CPU %10.1f us real  warm %10.1f us CPU  ratio %.2f\n",
                suffix.c_str(), cold, collector.real_times["GetCold/" + suffix], warm, cold / warm);
  });
  std::error_code ec;
  for (const auto& item :
       std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ec))
    if (item.path().filename().string().rfind(
            "zelmora-cache-bench-" + std::to_string(::getpid()) + "-", 0) == 0)
      std::filesystem::remove_all(item.path(), ec);
  return 0;
}
