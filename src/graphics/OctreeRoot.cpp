#include "graphics/OctreeRoot.hpp"

#include "graphics/OctreeCell.hpp"
#include "graphics/OctreeVisitor.hpp"

#include <locale>
#include <ostream>

namespace korvane::graphics {

namespace {

/// Gives a stream the classic "C" locale for its lifetime and then restores the caller's.
class ClassicLocale {
public:
    explicit ClassicLocale(std::ostream& stream)
        : stream_(stream), previous_(stream.imbue(std::locale::classic())) {}

    ClassicLocale(const ClassicLocale&) = delete;
    ClassicLocale& operator=(const ClassicLocale&) = delete;

    ~ClassicLocale() { stream_.imbue(previous_); }

private:
    std::ostream& stream_;
    std::locale previous_;
};

}  // namespace

OctreeRoot::OctreeRoot(const OctreeData& data) : data_(data) {}

OctreeRoot::OctreeRoot(const OctreeRoot& other)
    : data_(other.data_), cell_(other.cell_ ? other.cell_->clone() : nullptr) {}

OctreeRoot& OctreeRoot::operator=(const OctreeRoot& other) {
    if (this != &other) {
        // Cloned before anything changes, so a failing copy leaves this tree as it was.
        std::unique_ptr<OctreeCell> cell = other.cell_ ? other.cell_->clone() : nullptr;
        data_ = other.data_;
        cell_ = std::move(cell);
    }
    return *this;
}

OctreeRoot::OctreeRoot(OctreeRoot&& other) noexcept = default;

OctreeRoot& OctreeRoot::operator=(OctreeRoot&& other) noexcept = default;

OctreeRoot::~OctreeRoot() = default;

bool OctreeRoot::insert(const void* item, const OctreeVisitor& agent) {
    const OctreeBound& bound = data_.getBound();
    if (!agent.isOverlappingCell(item, bound.getPosition(), bound.getSize())) {
        return false;
    }
    OctreeCell::insertInto(data_, cell_, agent, item);
    return true;
}

bool OctreeRoot::remove(const void* item) {
    return cell_ && cell_->remove(cell_, item);
}

void OctreeRoot::visit(OctreeVisitor& visitor) const {
    if (!cell_) {
        return;
    }
    const std::uint32_t code = visitor.visitRoot(data_, false);
    if (code != OctreeVisitor::cellSkipped) {
        cell_->visit(data_, code == OctreeVisitor::cellEntire, visitor);
    }
}

void OctreeRoot::getInfo(std::int32_t& byteSize, std::int32_t& leafCount, std::int32_t& itemCount,
                         std::int32_t& depth) const {
    if (cell_) {
        cell_->getInfo(byteSize, leafCount, depth, itemCount);
    }
}

void OctreeRoot::print(std::ostream& stream) const {
    const ClassicLocale classic(stream);
    const OctreeBound& bound = data_.getBound();
    const Vector3f& position = bound.getPosition();
    stream << "octree  position: " << position << "  size: " << bound.getSize()
           << "  maximum items per cell: " << data_.getMaxItemCount()
           << "  maximum level: " << data_.getMaxLevel() << (cell_ ? "\n" : "  empty\n");
    if (cell_) {
        cell_->print(data_, 2, stream);
    }
}

}  // namespace korvane::graphics
