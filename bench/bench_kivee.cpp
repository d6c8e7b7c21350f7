// The document layer and kivee-ent against the machine's floor, on the files
// of bench_make_files. In-process: load and save. As processes, the way a
// user runs them: kivee-ent roundtrip, check, dump --json, and bench_floor
// (read each file, write it to a new file). Every figure is the median of the
// repetitions; a table of medians and ratios follows the usual output.
//   bench_kivee DATA_FOLDER [benchmark options...]
#include "entity/ReadFile.h"
#include "entity/WriteFile.h"
#include "platform/Dialogs.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

// Benchmarks the document layer and kivee-ent against bench_floor, using Google Benchmark, and
// sums the medians up in tables. Load and save run in this process through the entity code. The
// other cases spawn a program through Run, which discards its standard output and returns the wall
// time, exit status and peak resident memory; RunProcess feeds these to the library as manual time
// and counters. main takes the data folder out of argv, sets Data and Out, installs Silent so that
// messages go to stderr instead of dialogs, and runs every case with a MedianReporter. PrintTable
// then turns the kept medians into ratio tables and budget checks.
extern char **environ;

namespace {

using namespace kivee;

// Set from argv[1] in main before any case runs; every input path is built from it.
std::string Data;  // the folder of the files
// Always Data + "/out", created by main; every output file of every case lands under it.
std::string Out;  // scratch folder for outputs

// Each name is registered as load/, save/, roundtrip/, floor/, floor_durable/, check/ and
// dump_json/, and is read back by PrintTable under the same names. The substrings "50m" and "1k"
// pick the iteration settings and the peak column.
const char *const Files[] = {"flat-1k", "flat-1m", "flat-50m", "nested-1k", "nested-1m", "nested-50m", "tiny-50m"};

std::string In(const std::string &name)
{
    // For example, In("flat-1k") gives Data + "/flat-1k.ent".
    return Data + "/" + name + ".ent";
}

// Status stays -1 when the spawn or the wait fails, so RunProcess takes it as a failure. PeakKb is
// in kilobytes, as ru_maxrss reports it on Linux.
struct ProcessResult {
    double Seconds = 0;
    long PeakKb = 0;
    int Status = -1;
};

// Runs the program to its end, standard output to /dev/null.
ProcessResult Run(const std::vector<std::string> &args)
{
    // posix_spawn takes non-const char pointers, hence the const_cast. The strings in args outlive
    // the call, and the list must end with a null pointer.
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is redirected; stderr still reaches the terminal, so a failing child's
    // messages stay visible.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ProcessResult r;
    // The clock starts before the spawn, so the figure includes process creation and the program's
    // start-up.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // posix_spawn (not posix_spawnp) does no PATH search, so argv[0] must be a path to the
    // program.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        rusage usage{};
        int status = 0;
        // wait4 returns the rusage of this child alone; its ru_maxrss is the child's peak resident
        // set.
        if (wait4(pid, &status, 0, &usage) == pid) {
            // A child killed by a signal gets the shell's convention, for example 128 + 9 = 137
            // for SIGKILL; any nonzero value fails the benchmark.
            r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            r.PeakKb = usage.ru_maxrss;
        }
    }
    r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return r;
}

// `removeAfter`: outputs deleted after each run, outside the time, so that
// every run writes new files.
void RunProcess(benchmark::State &state, const std::vector<std::string> &args, double fileBytes,
                const std::vector<std::string> &removeAfter = {})
{
    // The largest peak over all iterations of this repetition.
    long peakKb = 0;
    // Leftovers are cleared before the first run as well: without --durable, bench_floor opens its
    // output with O_EXCL and fails on an existing file.
    for (const std::string &f : removeAfter)
        std::remove(f.c_str());
    for (auto _ : state) {
        const ProcessResult r = Run(args);
        // Skipping here leaves the counters unset for this repetition.
        if (r.Status != 0) {
            state.SkipWithError((args[0] + " failed").c_str());
            return;
        }
        // This only takes effect when the benchmark is registered with UseManualTime, as every
        // process case in main is.
        state.SetIterationTime(r.Seconds);
        peakKb = std::max(peakKb, r.PeakKb);
        for (const std::string &f : removeAfter)
            std::remove(f.c_str());
    }
    // For example, 51,200 KB gives 50 MB. peak_x_file is peak bytes over input bytes: a 204,800 KB
    // peak on a 52,428,800-byte file gives 204,800 × 1024 / 52,428,800 = 4.0.
    state.counters["peak_MB"] = double(peakKb) / 1024.0;
    // The many-file cases pass 0, so they only get peak_MB.
    if (fileBytes > 0)
        state.counters["peak_x_file"] = double(peakKb) * 1024.0 / fileBytes;
}

double FileSize(const std::string &path)
{
    // QFileInfo reports 0 for a missing file, which leaves out the peak_x_file ratio.
    return double(QFileInfo(QString::fromStdString(path)).size());
}

// Answers every message with mrOk after printing it to stderr, and cancels every file dialog, so
// library code never waits for a user.
class Silent : public PlatformUi {
public:
    int MessageDlg(const QString &msg, TMsgDlgType, TMsgDlgButtons, const TMessageDetail &) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(msg));
        return mrOk;
    }
    void MessageBeep(TBeep) override { }
    bool OpenDialog(TFileDialog &) override { return false; }
    bool SaveDialog(TFileDialog &) override { return false; }
};

void BM_Load(benchmark::State &state, std::string name)
{
    const QString path = QString::fromStdString(In(name));
    for (auto _ : state) {
        TKIVArr tree;
        if (LoadEntityFile(path, tree).Failed()) {
            state.SkipWithError("load failed");
            return;
        }
        // The old tree is dropped while timing is paused, so freeing it is not counted as load
        // time.
        state.PauseTiming();
        tree = TKIVArr();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * qint64(FileSize(In(name))));
}

void BM_Save(benchmark::State &state, std::string name)
{
    TKIVArr tree;
    // Loaded once, outside the timed loop; each iteration saves the same tree over the same output
    // file.
    LoadEntityFile(QString::fromStdString(In(name)), tree);
    const QString out = QString::fromStdString(Out + "/save-" + name + ".ent");
    for (auto _ : state) {
        if (SaveEntityFile(tree, out).Report.Failed()) {
            state.SkipWithError("save failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * qint64(FileSize(In(name))));
}

void BM_Roundtrip(benchmark::State &state, std::string name)
{
    // The output name stays the same from run to run, so each round trip replaces the last one's
    // file.
    RunProcess(state, {KIVEE_ENT_PATH, "roundtrip", In(name), Out + "/rt-" + name + ".ent"}, FileSize(In(name)));
}
void BM_Floor(benchmark::State &state, std::string name)
{
    const std::string out = Out + "/floor-" + name + ".ent";
    // Removed after each run so that the next run's O_EXCL open succeeds.
    RunProcess(state, {BENCH_FLOOR_PATH, In(name), out}, FileSize(In(name)), {out});
}
// Replaces its previous output, as the round trip does.
void BM_FloorDurable(benchmark::State &state, std::string name)
{
    // No removal: --durable renames a temporary file over the existing output.
    RunProcess(state, {BENCH_FLOOR_PATH, "--durable", In(name), Out + "/floor-durable-" + name + ".ent"},
               FileSize(In(name)));
}
void BM_Check(benchmark::State &state, std::string name)
{
    RunProcess(state, {KIVEE_ENT_PATH, "check", In(name)}, FileSize(In(name)));
}
void BM_DumpJson(benchmark::State &state, std::string name)
{
    RunProcess(state, {KIVEE_ENT_PATH, "dump", "--json", In(name)}, FileSize(In(name)));
}

std::vector<std::string> SmallFiles()
{
    std::vector<std::string> files;
    const QDir dir(QString::fromStdString(Data + "/small"));
    // Sorted by name, so every case sees the files in the same order; the list is empty when the
    // folder is missing.
    for (const QString &f : dir.entryList({QStringLiteral("*.ent")}, QDir::Files, QDir::Name))
        files.push_back((dir.filePath(f)).toStdString());
    return files;
}

void BM_Check2000(benchmark::State &state)
{
    std::vector<std::string> args{KIVEE_ENT_PATH, "check"};
    for (const std::string &f : SmallFiles())
        args.push_back(f);
    // A single process checks every small file; fileBytes 0 leaves out the size ratio.
    RunProcess(state, args, 0);
}
void BM_Floor2000(benchmark::State &state)
{
    std::vector<std::string> args{BENCH_FLOOR_PATH}, outs;
    QDir().mkpath(QString::fromStdString(Out + "/small"));
    for (const std::string &f : SmallFiles()) {
        // Outputs are numbered by position (0.ent, 1.ent, ...) and deleted after each run by
        // RunProcess.
        outs.push_back(Out + "/small/" + std::to_string(outs.size()) + ".ent");
        args.push_back(f);
        args.push_back(outs.back());
    }
    RunProcess(state, args, 0, outs);
}

// find over the same files as check: every property's name and display text
// are looked at.
void BM_Find2000(benchmark::State &state)
{
    // find is given the folder, not the file list.
    std::vector<std::string> args{KIVEE_ENT_PATH, "find", "--name", "Prop2", "--value", "*1*", Data + "/small"};
    RunProcess(state, args, 0);
}

// A copy of the small files that set may change, made once.
std::string SetFolder()
{
    // Only missing copies are made, so the values written by earlier set runs stay in the files.
    const std::string folder = Out + "/set-small";
    QDir().mkpath(QString::fromStdString(folder));
    for (const std::string &f : SmallFiles()) {
        const QString to =
            QString::fromStdString(folder) + QLatin1Char('/') + QFileInfo(QString::fromStdString(f)).fileName();
        if (!QFileInfo::exists(to))
            QFile::copy(QString::fromStdString(f), to);
    }
    return folder;
}

// One value set in every file, a new value each run, so that every file changes.
void BM_Set2000(benchmark::State &state)
{
    const std::string folder = SetFolder();
    // Static, so the value keeps rising across repetitions (1, 2, 3, ...) and each run really
    // changes every file. This case records no memory counters.
    static int value = 0;
    for (auto _ : state) {
        const ProcessResult r = Run({KIVEE_ENT_PATH, "set", "-e", "Prop2=" + std::to_string(++value), folder});
        if (r.Status != 0) {
            state.SkipWithError("set failed");
            return;
        }
        state.SetIterationTime(r.Seconds);
    }
}

// The floors of a save of the same 2,000 files: each flushed on its own, as
// the editor saves one file; or all made durable together.
void BM_FloorSaves2000(benchmark::State &state, bool batched)
{
    const std::string folder = SetFolder();
    // Each file is passed as both IN and OUT, so the floor rewrites the very files that set
    // changes.
    std::vector<std::string> args{BENCH_FLOOR_PATH, batched ? "--batch" : "--durable"};
    for (const std::string &f : SmallFiles()) {
        const std::string name = QFileInfo(QString::fromStdString(f)).fileName().toStdString();
        args.push_back(folder + "/" + name);
        args.push_back(folder + "/" + name);
    }
    RunProcess(state, args, 0);
}

// build of the JSON that dump --json prints, made once outside the time.
void BM_Build(benchmark::State &state, std::string name)
{
    const std::string json = Out + "/" + name + ".json";
    if (!QFileInfo::exists(QString::fromStdString(json))) {
        // Goes through the shell for the redirection. An existing JSON is reused by later
        // repetitions and later runs of the program.
        const std::string command = std::string(KIVEE_ENT_PATH) + " dump --json " + In(name) + " > " + json;
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("dump --json failed");
            return;
        }
    }
    // The build is timed against the size of the source .ent, not the JSON.
    RunProcess(state, {KIVEE_ENT_PATH, "build", json, Out + "/build-" + name + ".ent"}, FileSize(In(name)));
}

// Keeps the medians, by benchmark name without the aggregate suffix.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> Ms;
    std::map<std::string, std::map<std::string, double>> Counters;

    // With ReportAggregatesOnly, the runs passed here are aggregates, and only the median is kept.
    // run_name.str() gives the name without the aggregate suffix.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.aggregate_name != "median")
                continue;
            std::string name = run.run_name.str();
            // Converts to milliseconds: 5,000,000 ns × 1e3 / 1e9 = 5 ms; a run already in
            // milliseconds is scaled by 1.
            const double ms = run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond)
                / benchmark::GetTimeUnitMultiplier(run.time_unit);
            Ms[name] = ms;
            for (const auto &[key, counter] : run.counters)
                Counters[name][key] = counter.value;
        }
    }

    // Matches the exact name, or a key starting with the name plus "/", which covers suffixes such
    // as "/iterations:1". The slash keeps "floor/x" from matching "floor_durable/x". Returns -1
    // when nothing matches.
    double Get(const std::string &name) const
    {
        for (const auto &[key, value] : Ms)
            if (key.rfind(name + "/", 0) == 0 || key == name)
                return value;
        return -1;
    }
    // Uses the same matching as Get; returns -1 when the benchmark or its counter is absent.
    double Counter(const std::string &name, const std::string &counter) const
    {
        for (const auto &[key, values] : Counters)
            if (key.rfind(name + "/", 0) == 0 || key == name) {
                const auto it = values.find(counter);
                return it == values.end() ? -1 : it->second;
            }
        return -1;
    }
};

void PrintTable(const MedianReporter &r)
{
    std::printf("\nMedians in ms. load and save run in this process; the others are processes, start-up\n"
                "included. floor: read the file, write a new one; durable floor: the same into a\n"
                "temporary file, fdatasync, rename over the last run's output, fsync of the folder (what a\n"
                "save does so that a crash cannot cost the file).\n\n");
    std::printf("| file | load | save | kivee-ent roundtrip | floor | durable floor | roundtrip / floor | roundtrip / "
                "durable floor "
                "| check (load) | dump --json | dump / check | roundtrip peak memory / file size |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const char *file : Files) {
        const std::string f = file;
        const double rt = r.Get("roundtrip/" + f), fl = r.Get("floor/" + f), fd = r.Get("floor_durable/" + f);
        const double check = r.Get("check/" + f), dump = r.Get("dump_json/" + f);
        // Below a megabyte the peak is the process's own start-up, not the file.
        char peak[32] = "(start-up)";
        // Only the 1k files keep "(start-up)"; every other file gets roundtrip's peak_x_file.
        if (f.find("1k") == std::string::npos)
            std::snprintf(peak, sizeof peak, "%.2f", r.Counter("roundtrip/" + f, "peak_x_file"));
        std::printf("| %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %s |\n", file,
                    r.Get("load/" + f), r.Get("save/" + f), rt, fl, fd, rt / fl, rt / fd, check, dump, dump / check,
                    peak);
    }
    const double check = r.Get("check_2000_files"), floor = r.Get("floor_2000_files");
    const double find = r.Get("find_2000_files"), set = r.Get("set_2000_files");
    const double batch = r.Get("floor_batched_2000_files"), perFile = r.Get("floor_per_file_2000_files");
    std::printf("\n| 2,000 files of about 4.5 KB, one process | check | floor | check / floor | find | find / check "
                "| set (each file changed) | batched durable floor | set / batched floor | per-file durable floor "
                "| set / per-file floor |\n|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    std::printf("| | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f |\n", check, floor,
                check / floor, find, find / check, set, batch, set / batch, perFile, set / perFile);
    std::printf("\n| 50 MB file | dump --json | build of that JSON | build / dump |\n|---|---:|---:|---:|\n");
    for (const char *file : {"flat-50m", "nested-50m"}) {
        const double dump = r.Get(std::string("dump_json/") + file), build = r.Get(std::string("build/") + file);
        std::printf("| %s | %.2f | %.2f | %.2f |\n", file, dump, build, build / dump);
    }

    // Each budget: the ratio measured in this run beside its limit.
    std::printf("\n| budget | measured | limit | met |\n|---|---:|---:|---|\n");
    // "yes" when measured ≤ limit; for example, a set/batch ratio of 1.4 against a limit of 1.5 is
    // met.
    const auto budget = [](const std::string &what, double measured, double limit) {
        std::printf("| %s | %.2f | %.2f | %s |\n", what.c_str(), measured, limit, measured <= limit ? "yes" : "NO");
    };
    budget("set of one value in 2,000 files / batched durable floor", set / batch, 1.5);
    // The ratio is symmetric, whichever is slower: find 120 ms and check 100 ms give 1.2, which is
    // met.
    budget("find and check over 2,000 files, the slower / the faster", std::max(find, check) / std::min(find, check),
           1.2);
    for (const char *file : {"flat-50m", "nested-50m"}) {
        const std::string f = file;
        budget("roundtrip " + f + " / durable floor", r.Get("roundtrip/" + f) / r.Get("floor_durable/" + f), 2);
    }
    for (const char *file : {"flat-50m", "nested-50m", "tiny-50m"}) {
        const std::string f = file;
        budget("roundtrip " + f + " peak memory / file size", r.Counter("roundtrip/" + f, "peak_x_file"), 4);
    }
    for (const char *file : {"flat-50m", "nested-50m"}) {
        const std::string f = file;
        budget("build " + f + " / dump --json", r.Get("build/" + f) / r.Get("dump_json/" + f), 3);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_kivee DATA_FOLDER [benchmark options...]\n");
        return 2;
    }
    Data = argv[1];
    Out = Data + "/out";
    QDir().mkpath(QString::fromStdString(Out));
    Silent ui;
    SetPlatformUi(&ui);

    for (const char *file : Files) {
        // The 50 MB files run one iteration per repetition; the others repeat for at least 0.1 s
        // each.
        const bool big = std::string(file).find("50m") != std::string::npos;
        const auto tune = [big](benchmark::internal::Benchmark *b) {
            // Five repetitions with only their aggregates reported, so MedianReporter gets a
            // median for every name.
            b->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
            if (big)
                b->Iterations(1);
            else
                b->MinTime(0.1);
        };
        // Load and save are timed in-process by the library's own clock; the process cases use
        // manual time.
        tune(benchmark::RegisterBenchmark((std::string("load/") + file).c_str(), BM_Load, file));
        tune(benchmark::RegisterBenchmark((std::string("save/") + file).c_str(), BM_Save, file));
        tune(benchmark::RegisterBenchmark((std::string("roundtrip/") + file).c_str(), BM_Roundtrip, file)
                 ->UseManualTime());
        tune(benchmark::RegisterBenchmark((std::string("floor/") + file).c_str(), BM_Floor, file)->UseManualTime());
        tune(benchmark::RegisterBenchmark((std::string("floor_durable/") + file).c_str(), BM_FloorDurable, file)
                 ->UseManualTime());
        tune(benchmark::RegisterBenchmark((std::string("check/") + file).c_str(), BM_Check, file)->UseManualTime());
        tune(benchmark::RegisterBenchmark((std::string("dump_json/") + file).c_str(), BM_DumpJson, file)
                 ->UseManualTime());
    }
    // Only the two 50 MB files get a build; PrintTable reads just these.
    for (const char *file : {"flat-50m", "nested-50m"})
        benchmark::RegisterBenchmark((std::string("build/") + file).c_str(), BM_Build, file)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true)
            ->Iterations(1)
            ->UseManualTime();
    for (auto *b : {benchmark::RegisterBenchmark("check_2000_files", BM_Check2000),
                    benchmark::RegisterBenchmark("floor_2000_files", BM_Floor2000),
                    benchmark::RegisterBenchmark("find_2000_files", BM_Find2000),
                    benchmark::RegisterBenchmark("set_2000_files", BM_Set2000),
                    benchmark::RegisterBenchmark("floor_batched_2000_files", BM_FloorSaves2000, true),
                    benchmark::RegisterBenchmark("floor_per_file_2000_files", BM_FloorSaves2000, false)})
        b->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->Iterations(1)->UseManualTime();

    // argv[1] is dropped so benchmark::Initialize never sees the data folder. For example,
    // "bench_kivee data --benchmark_filter=x" becomes {bench_kivee, --benchmark_filter=x} with
    // bargc 2.
    int bargc = argc - 1;
    std::vector<char *> bargv{argv[0]};
    for (int i = 2; i < argc; ++i)
        bargv.push_back(argv[i]);
    benchmark::Initialize(&bargc, bargv.data());
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Printed after every benchmark has run, from the medians the reporter kept.
    PrintTable(reporter);
    // Unset before ui goes out of scope at the end of main.
    SetPlatformUi(nullptr);
    return 0;
}
