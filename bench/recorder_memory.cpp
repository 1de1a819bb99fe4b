// bench-libs: vornMake
// Memory of a manual recording: 10 minutes at 60 frames per second of a
// frame holding the light block and 200 cars. Reports the bytes kept per
// recorded second against what whole 65000-byte frame buffers would keep.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <roadnet/StateRecorder.h>

namespace {

const int kCars = 200;
const double kFps = 60.0;
const double kSeconds = 600.0;

// What one car writes per frame: its marker, pose, quaternion, speeds and
// wheel values, and the nine state values.
void writeCar(StateRecorder* r, int i, double t) {
  r->putInt(0x14141414);
  r->putVec3(osg::Vec3f(float(i), float(t), 0.f));
  r->putQuat(osg::Quat(t * 0.01, osg::Vec3d(0, 0, 1)));
  for (int k = 0; k < 4; ++k) r->putDouble(t + k);
  for (int k = 0; k < 9; ++k) r->putInt(k);
}

void BM_RecordTenMinutesOf200Cars(benchmark::State& state) {
  char tmpl[] = "/tmp/kvobench.XXXXXX";
  if (::mkdtemp(tmpl) && ::chdir(tmpl) != 0) state.SkipWithError("no working folder");
  for (auto _ : state) {
    osg::ref_ptr<StateRecorder> r = new StateRecorder();
    r->setStarted(true);
    r->startFrame(0.0);
    r->startManualRecord();
    const int frames = int(kSeconds * kFps);
    for (int f = 0; f < frames; ++f) {
      const double t = f / kFps;
      r->putInt(0x12121212);
      r->putInt(0);
      r->putInt(0);  // headlight mode
      r->putInt(0x13131313);
      r->putInt(kCars);
      for (int i = 0; i < kCars; ++i) writeCar(r.get(), i, t);
      r->startFrame((f + 1) / kFps);
    }
    r->stopManualRecord();
    double kept = 0.0, written = 0.0;
    for (const auto& frame : r->getManualFrames()) {
      kept += double(frame->keptBytes()) + sizeof(FrameState);
      written += frame->written;
    }
    const double seconds = r->getManualRecordLength();
    state.counters["recorded_s"] = seconds;
    state.counters["frame_bytes"] = written / double(r->getManualFrames().size());
    state.counters["kept_bytes_per_s"] = kept / seconds;
    state.counters["whole_buffer_bytes_per_s"] = double(FrameState::kRecordSize) * kFps;
    state.counters["kept_vs_whole_buffers"] = (kept / seconds) / (double(FrameState::kRecordSize) * kFps);
  }
  // Stopping the recording wrote it (about 0.9 GB).
  std::remove("recordf2.b");
  if (::chdir("/") == 0) ::rmdir(tmpl);
}
BENCHMARK(BM_RecordTenMinutesOf200Cars)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
