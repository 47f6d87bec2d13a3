// Hot paths of the platform kit: notification delivery and undo registration.
//
// Fixed workloads: 1,000,000 posts to 10 observers, and 100,000 setter
// registrations followed by undoing and redoing them. Peers measured in the
// same run: Qt signals to 10 direct-connected slots, and QUndoStack pushes.
#include "platform/notify/NotificationCenter.h"
#include "platform/undo/UndoManager.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QUndoCommand>
#include <QUndoStack>

#include <chrono>
#include <cstdio>

namespace {

// Per-delivery figures divide by posts times observers: 1,000,000 posts to 10 observers are
// 10,000,000 deliveries, so a run of 1 s is 100 ns per delivery. The case name and the printed "10
// slots" spell the count out and do not follow this constant.
constexpr int kObservers = 10;
constexpr int kPosts = 1000000;
constexpr int kSetterCalls = 100000;

// Q_OBJECT in a .cpp file needs the .moc include at the end, which supplies the signal's body and
// the meta-object.
class Emitter : public QObject
{
    Q_OBJECT
signals:
    void changed(const QVariantMap& info);
};

// The setter is its own inverse: undoing calls setValue again with the old value, and that call
// registers the step that redo needs. um must be set before the first call.
struct Model
{
    plat::UndoManager* um = nullptr;
    double value = 0;
    void setValue(double v)
    {
        // Registered before the assignment, while value still holds the old number: going from 4
        // to 5 records 4. The other way round, undo would restore 5.
        um->registerSetter(this, &Model::setValue, value);
        value = v;
    }
};

class SetCommand : public QUndoCommand
{
public:
    // Only records the two values. QUndoStack::push calls redo() at once, and that does the first
    // write to the target, which must outlive any undo or redo.
    SetCommand(double* target, double v)
        : m_target(target)
        , m_old(*target)
        , m_new(v)
    {
    }
    void undo() override { *m_target = m_old; }
    void redo() override { *m_target = m_new; }

private:
    double* m_target;
    double m_old, m_new;
};

// Runs f once and returns wall time in seconds; the steady clock is not moved by changes to the
// system time.
template <class F> double seconds(F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// ---- Google Benchmark cases (per-post and per-registration timings)

void BM_NotificationPost10Observers(benchmark::State& state)
{
    plat::NotificationCenter nc;
    long long sink = 0;
    int observers[kObservers];
    // Only the addresses of these ints matter: they give each registration a distinct observer.
    for (int& o : observers)
        nc.addObserver(&o, QStringLiteral("PDFAnnotationChanged"), nullptr,
            [&sink](const plat::Notification& n) { sink += n.userInfo.size(); });
    const QString name = QStringLiteral("PDFAnnotationChanged");
    const QVariantMap info { { QStringLiteral("object"), 1 } };
    int sender;
    for (auto _ : state)
        nc.post(name, &sender, info);
    benchmark::DoNotOptimize(sink);
    // A rate that is inverted gives seconds per delivery rather than deliveries per second:
    // 10,000,000 deliveries in 2 s show as 200 ns.
    state.counters["per_delivery"] = benchmark::Counter(
        double(state.iterations()) * kObservers, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// The fixed count replaces the library's own choice of iterations, so each run does the same work.
BENCHMARK(BM_NotificationPost10Observers)->Iterations(kPosts);

void BM_UndoRegistrationOwnGroup(benchmark::State& state)
{
    plat::UndoManager um;
    um.setGroupsByEvent(false); // every registration is a step of its own
    Model m { &um };
    double v = 0;
    for (auto _ : state)
        m.setValue(++v);
    state.counters["per_registration"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UndoRegistrationOwnGroup)->Iterations(kSetterCalls);

void BM_UndoRegistrationOneEvent(benchmark::State& state)
{
    plat::UndoManager um; // grouping by event: one group for the whole run
    Model m { &um };
    double v = 0;
    for (auto _ : state)
        m.setValue(++v);
    state.counters["per_registration"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UndoRegistrationOneEvent)->Iterations(kSetterCalls);

// ---- The fixed workloads with their peers, printed as per-operation costs and ratios

void summary()
{
    // Notifications.
    plat::NotificationCenter nc;
    // Both the observers and the Qt slots add to this sum, so each delivery does the same small
    // work on either side.
    long long sink = 0;
    int observers[kObservers];
    for (int& o : observers)
        nc.addObserver(&o, QStringLiteral("PDFAnnotationChanged"), nullptr,
            [&sink](const plat::Notification& n) { sink += n.userInfo.size(); });
    const QString name = QStringLiteral("PDFAnnotationChanged");
    const QVariantMap info { { QStringLiteral("object"), 1 } };
    int sender;
    const double ours = seconds([&] {
        for (int i = 0; i < kPosts; ++i)
            nc.post(name, &sender, info);
    });
    Emitter emitter;
    QObject receivers[kObservers];
    // A direct connection runs the slot inside the emit, so the timed loop includes all deliveries
    // and needs no event loop.
    for (QObject& r : receivers)
        QObject::connect(
            &emitter, &Emitter::changed, &r, [&sink](const QVariantMap& m) { sink += m.size(); },
            Qt::DirectConnection);
    const double qt = seconds([&] {
        for (int i = 0; i < kPosts; ++i)
            emit emitter.changed(info);
    });
    benchmark::DoNotOptimize(sink);
    const double deliveries = double(kPosts) * kObservers;
    std::printf("\nNotifications: %d posts x %d observers\n", kPosts, kObservers);
    std::printf("  NotificationCenter      %8.1f ns per delivery (%.3f s)\n", ours / deliveries * 1e9, ours);
    std::printf("  Qt signal, 10 slots     %8.1f ns per delivery (%.3f s)\n", qt / deliveries * 1e9, qt);
    std::printf("  ratio ours / Qt signals %8.2f\n", ours / qt);

    // Undo: register, undo all, redo all.
    plat::UndoManager um;
    // Without this the calls would share a group, and dividing the undo and redo times by
    // kSetterCalls would not give a cost per step.
    um.setGroupsByEvent(false);
    Model m { &um };
    const double reg = seconds([&] {
        for (int i = 1; i <= kSetterCalls; ++i)
            m.setValue(i);
    });
    // Runs back from 100,000 to 0. Each step goes through setValue, so its time includes
    // registering the redo.
    const double undo = seconds([&] {
        while (um.canUndo())
            um.undo();
    });
    const double redo = seconds([&] {
        while (um.canRedo())
            um.redo();
    });
    // The last call sets 100,000, undo returns to 0 and redo must end at 100,000 again. A mismatch
    // is only printed and does not change the exit code.
    if (m.value != kSetterCalls)
        std::printf("  (unexpected final value %g)\n", m.value);

    QUndoStack stack;
    double target = 0;
    const double qpush = seconds([&] {
        // The stack takes ownership of each command, and the time includes its allocation and
        // first redo().
        for (int i = 1; i <= kSetterCalls; ++i)
            stack.push(new SetCommand(&target, i));
    });
    const double qundo = seconds([&] {
        while (stack.canUndo())
            stack.undo();
    });
    std::printf("\nUndo: %d setter calls, each its own step\n", kSetterCalls);
    std::printf("  UndoManager registration %7.1f ns per call\n", reg / kSetterCalls * 1e9);
    std::printf("  UndoManager undo         %7.1f ns per step (each registers its redo)\n",
        undo / kSetterCalls * 1e9);
    std::printf("  UndoManager redo         %7.1f ns per step\n", redo / kSetterCalls * 1e9);
    std::printf("  QUndoStack push          %7.1f ns per call\n", qpush / kSetterCalls * 1e9);
    std::printf("  QUndoStack undo          %7.1f ns per step\n", qundo / kSetterCalls * 1e9);
    std::printf("  ratio registration / QUndoStack push %.2f\n", reg / qpush);
    std::printf("  ratio undo / QUndoStack undo         %.2f\n", undo / qundo);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Takes the library's own flags out of argc and argv. A benchmark filter limits the registered
    // cases only; summary() runs in full regardless.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    summary();
    return 0;
}

#include "bench_platform_core.moc"
