// The product's shared instance list against another process that writes
// any bytes into it, at any time, into a mapping of any size: the setup's
// list object never reads or writes outside the mapping (the sanitizers
// see to that), its count stays within 0..1000 and it never hands out more
// ids than that.
//
// Input: the mapping's size (three bytes), then steps of one byte each, some
// followed by their data.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "instances/InstanceManager.h"
#include "platform/KernelObjects.h"
#include "platform/sim/Machine.h"

namespace {

const std::string kMappingName = std::string(instances::kMappingPrefix) + instances::kListName;

// Another program: it maps the list under its name, with a size of its own
// choosing, and writes whatever it likes.
class HostileWriter {
public:
    HostileWriter(platform::KernelObjects& kernel, std::uint32_t size) : kernel_(kernel), size_(size) {}

    // The first write creates the mapping at the writer's size, or opens
    // the list's own when the setup made it first.
    void Write(std::size_t offset, const std::string& bytes) {
        if (!mapping_) mapping_ = platform::ScopedMapping(kernel_, kernel_.CreateFileMapping(kMappingName, size_).handle);
        if (!mapping_) return;
        platform::ScopedView view(kernel_, kernel_.MapView(mapping_.Get(), size_));
        if (!view) return;
        auto region = view.Get().bytes;
        for (std::size_t i = 0; i < bytes.size() && offset + i < region.size(); ++i)
            region[offset + i] = static_cast<unsigned char>(bytes[i]);
    }

private:
    platform::KernelObjects& kernel_;
    std::uint32_t size_;
    platform::ScopedMapping mapping_{kernel_, {}};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    sim::Machine machine;
    (void)machine.files.AddFile("C:\\other.exe", "MZ another program");
    const auto other = machine.StartProcess("\"C:\\other.exe\"");
    fuzz::Check(other.has_value(), "the other program cannot start");
    // The list's own mapping is 131072 bytes (two regions of 64 KB).
    const std::uint32_t high = input.Byte();
    const std::uint32_t middle = input.Byte();
    const std::uint32_t mappingSize = std::max(1u, (high % 4) << 16 | middle << 8 | input.Byte());
    HostileWriter writer(machine.Process(*other).System().kernel, mappingSize);

    std::unique_ptr<instances::COXInstanceManager> list;
    platform::System& setup = machine.System();
    while (!input.Empty()) {
        switch (input.Byte() % 7) {
            case 0: {  // the other program writes bytes at an offset
                const std::size_t offset = input.Byte() * 16u + input.Byte() % 16u;
                writer.Write(offset, input.Text('\0'));
                break;
            }
            case 1:
                list = std::make_unique<instances::COXInstanceManager>(setup);
                break;
            case 2:
                list.reset();
                break;
            case 3:
                if (list) {
                    const std::int32_t count = list->CountInstances();
                    fuzz::Check(count >= 0 && count <= instances::kMaxInstances,
                                "a count of " + std::to_string(count));
                }
                break;
            case 4:
                if (list) {
                    std::vector<platform::ProcessId> ids;
                    (void)list->GetInstanceIds(ids);
                    fuzz::Check(ids.size() <= static_cast<std::size_t>(instances::kMaxInstances),
                                std::to_string(ids.size()) + " ids");
                }
                break;
            case 5:
                if (list) (void)list->AddInstance(input.Byte());
                break;
            case 6:
                if (list) (void)list->RemoveInstance(input.Byte());
                break;
        }
    }
    return 0;
}
