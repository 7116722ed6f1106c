#include "run/run_result.h"

#include "run/run.h"

SRunResult RunOne(Seed seed, int maxFrames) {
    CWorld world{SWorldParams{}};
    return *RunOne(world, seed, maxFrames, false);
}

std::optional<SRunResult> RunOne(CWorld& world, Seed seed, std::int64_t maxFrames, bool metrics,
                                 const std::atomic<bool>* stop) {
    // Takes the figures of the run's last line as it is made: a run cut off by
    // the cap makes one more step after it.
    class CLastLine : public CRunObserver {
    public:
        CLastLine(SRunResult& result, bool metrics) : result_(result), metrics_(metrics) {}
        bool OnPass(std::int64_t, const CWorld& world, bool last) override {
            if (!last) return true;
            const SStatistics line = world.Statistics();
            result_.likenessSum = line.likenessSum;
            result_.unhappyCount = static_cast<std::int32_t>(line.unhappy);
            result_.agents = line.agents;
            if (metrics_) {
                result_.hasMetrics = true;
                result_.metrics = ComputeMetrics(world);
            }
            return true;
        }
        void OnPresented(std::int64_t, const CWorld&, int) override {}

    private:
        SRunResult& result_;
        bool metrics_;
    };

    SRunResult result{seed, 0, 0, 0.0, 0};
    CLastLine last(result, metrics);
    const SRunOutcome outcome = RunWorld(world, seed, maxFrames, &last, stop);
    if (outcome.interrupted) return std::nullopt;
    result.frames = static_cast<std::int32_t>(outcome.frames);
    result.converged = outcome.converged ? 1 : 0;
    result.frozen = outcome.frozen ? 1 : 0;
    return result;
}
