// Measures a running capture against the environment's PulseAudio server (PULSE_SERVER):
//   - CPU time of this process (capture thread + libpulse main loop) while capturing, as a
//     percentage of one core;
//   - latency from starting `paplay` of a tone to the first chunk that carries it.
// Usage: tn_system_audio_probe [cpu-seconds] [latency-runs]
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "system_audio/pulse_backend.h"
#include "system_audio/system_audio.h"

namespace {

using Clock = std::chrono::steady_clock;

// Counts chunks and notes when the first loud one arrives.
class ProbeChannel : public tn::shell::Channel {
 public:
  // A fixed id; this probe is the only channel the capture sees.
  std::uint64_t id() const override { return 1; }
  // Reads the bytes as 32-bit floats and takes the RMS of the whole chunk, ignoring any tail
  // shorter than 4 bytes. Every chunk is counted. Above 0.05 RMS, the time of the first loud chunk
  // since the last arm is kept and waiters are woken.
  bool send_bytes(std::vector<std::uint8_t> bytes) override {
    chunks_.fetch_add(1);
    double sum = 0;
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
      float v;
      std::memcpy(&v, bytes.data() + i, 4);
      sum += static_cast<double>(v) * v;
    }
    if (std::sqrt(sum / (bytes.size() / 4.0)) > 0.05) {
      std::lock_guard lock(mutex_);
      if (!loud_at_) loud_at_ = Clock::now();
      wake_.notify_all();
    }
    return true;
  }
  bool send_json(nlohmann::json) override { return true; }
  bool is_open() const override { return true; }

  // Clears the mark before each run, so wait_loud waits for a new loud chunk.
  void arm() {
    std::lock_guard lock(mutex_);
    loud_at_.reset();
  }
  // Returns the mark, or nullopt if none came before the timeout.
  std::optional<Clock::time_point> wait_loud(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, timeout, [&] { return loud_at_.has_value(); });
    return loud_at_;
  }
  long chunks() const { return chunks_.load(); }

 private:
  std::atomic<long> chunks_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Clock::time_point> loud_at_;
};

// User plus system CPU time of the whole process, all threads included, in seconds.
double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The child replaces itself with paplay; if exec fails it leaves with _exit(127), which skips the
// parent's atexit handlers.
pid_t start_paplay(const std::string& file) {
  const pid_t pid = fork();
  if (pid == 0) {
    execlp("paplay", "paplay", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  // Defaults to 10 seconds and 5 runs; atoi turns a non-numeric argument into 0.
  const int cpu_seconds_wanted = argc > 1 ? std::atoi(argv[1]) : 10;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  if (std::getenv("PULSE_SERVER") == nullptr) {
    std::fprintf(stderr, "PULSE_SERVER is not set (source tests/env/start-pulse.sh first)\n");
    return 2;
  }
  // One tone file at a fixed temp path is made once and played by every run.
  const std::string tone = "/tmp/tn-probe-tone.wav";
  if (std::system(("sox -n -r 48000 -c 2 -b 16 " + tone + " synth 0.5 sine 1000 gain -h -6 2>/dev/null").c_str()) !=
      0) {
    std::fprintf(stderr, "sox failed\n");
    return 2;
  }

  tn::system_audio::CaptureOptions options;
  // Log lines are dropped so printing does not add to the measured CPU.
  options.log_line = [](const std::string&) {};
  tn::system_audio::SystemAudioState state(std::make_shared<tn::system_audio::PulseBackend>(), options);
  auto channel = std::make_shared<ProbeChannel>();
  const auto started_at = Clock::now();
  // start_blocking answers with the device rate or an error text, and the time around the call is
  // the start latency.
  auto rate = tn::system_audio::start_blocking(state, channel);
  if (!rate) {
    std::fprintf(stderr, "start failed: %s\n", rate.error().c_str());
    return 1;
  }
  const double start_ms = std::chrono::duration<double, std::milli>(Clock::now() - started_at).count();
  std::printf("device rate            %u Hz (start answered in %.1f ms)\n", *rate, start_ms);

  // Waits 500 ms so start-up work falls outside the CPU window.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const double cpu0 = cpu_seconds();
  const long chunks0 = channel->chunks();
  const auto wall0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(cpu_seconds_wanted));
  const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
  const double cpu = cpu_seconds() - cpu0;
  // CPU over wall time as a percentage of one core: 0.3 s of CPU over 10 s of wall time prints
  // 3.00 %.
  std::printf("capture CPU            %.2f %% of one core over %.1f s (%ld chunks, %.1f/s)\n", 100.0 * cpu / wall, wall,
              channel->chunks() - chunks0, (channel->chunks() - chunks0) / wall);

  std::vector<double> latencies;
  for (int i = 0; i < runs; ++i) {
    channel->arm();
    const auto begun = Clock::now();
    const pid_t pid = start_paplay(tone);
    // Waits up to 5 s for a loud chunk, then reaps paplay. A run with no loud chunk is left out of
    // the figures.
    auto loud = channel->wait_loud(std::chrono::seconds(5));
    int status = 0;
    waitpid(pid, &status, 0);
    if (loud) latencies.push_back(std::chrono::duration<double, std::milli>(*loud - begun).count());
    // The 400 ms gap lets the end of the tone pass through capture before the next arm.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  // After sorting, the median is the upper middle value when the count is even; with 4 latencies
  // it is index 2.
  std::sort(latencies.begin(), latencies.end());
  if (latencies.empty()) {
    std::printf("paplay-to-first-chunk  no tone arrived\n");
  } else {
    std::printf("paplay-to-first-chunk  median %.1f ms, min %.1f ms, max %.1f ms (%zu runs; includes paplay's start)\n",
                latencies[latencies.size() / 2], latencies.front(), latencies.back(), latencies.size());
  }
  // Stops the capture before exit.
  tn::system_audio::stop_running(state);
  return 0;
}
