/*
 * Finds a card with a connected output, makes a dumb buffer as large as the chosen mode and puts
 * it on the screen through KMS. Card::open() tries the device files in turn with take(), which
 * fills the members and, last, the file-wide saved record. show() then sets the mode, and put()
 * copies pixels into the mapped buffer. put_card_back() undoes show() from saved alone, so the
 * destructor, give_back() and a signal handler share one way back. The record describes one card,
 * the one taken last.
 */
#include "platform/drm/card.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include <drm_fourcc.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

namespace drm {

namespace {

// What a signal handler needs to put the output back: plain data, set
// before any handler can run.
struct Saved {
    int fd = -1;
    uint32_t crtc = 0;
    // The output as it was found: its buffer, where in it, its mode and
    // the connectors it drove.
    uint32_t buffer = 0;
    uint32_t x = 0;
    uint32_t y = 0;
    bool mode_valid = false;
    drmModeModeInfo mode{};
    // A fixed array, since a signal handler must not allocate; save_connectors() keeps the first
    // 16 and passes over the rest.
    std::array<uint32_t, 16> connectors{};
    int connector_count = 0;
    // The show's own mode, its buffer on the screen.
    drmModeModeInfo shown_mode{};
    // Set to 1 once show() has set the mode, and cleared by put_card_back() before it acts: 0
    // means there is nothing to undo.
    volatile sig_atomic_t showing = 0;
};
Saved saved;

// libdrm's objects, freed as they go.
template <class Object, void (*free)(Object *)>
struct Freed {
    Object *object;
    explicit Freed(Object *object) : object(object) {}
    // A copy would free the same object twice.
    Freed(const Freed &) = delete;
    Freed &operator=(const Freed &) = delete;
    ~Freed()
    {
        if (object != nullptr)
            free(object);
    }
    Object *operator->() const { return object; }
    explicit operator bool() const { return object != nullptr; }
};
using Resources = Freed<drmModeRes, drmModeFreeResources>;
using Connector = Freed<drmModeConnector, drmModeFreeConnector>;
using Encoder = Freed<drmModeEncoder, drmModeFreeEncoder>;
using Crtc = Freed<drmModeCrtc, drmModeFreeCrtc>;

// The cards' device files, card0 first.
std::vector<std::string> card_paths()
{
    std::vector<int> numbers;
    if (DIR *folder = opendir("/dev/dri")) {
        while (const dirent *entry = readdir(folder)) {
            const std::string_view name = entry->d_name;
            // Digits alone may follow "card": card0 passes, while renderD128 and a bare "card" do
            // not.
            if (name.size() > 4 && name.starts_with("card") &&
                std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
                numbers.push_back(std::atoi(entry->d_name + 4));
        }
        closedir(folder);
    }
    // readdir() promises no order, and sorting numbers rather than names puts card2 before card10.
    std::sort(numbers.begin(), numbers.end());
    std::vector<std::string> paths;
    paths.reserve(numbers.size());
    for (const int number : numbers)
        paths.push_back("/dev/dri/card" + std::to_string(number));
    return paths;
}

// The CRTC that an encoder of `connector` drives now, or one that it can.
uint32_t crtc_for(int fd, const drmModeRes &resources, const drmModeConnector &connector)
{
    // The present encoder comes first, so that an output already lit keeps its CRTC.
    if (connector.encoder_id != 0) {
        const Encoder encoder(drmModeGetEncoder(fd, connector.encoder_id));
        if (encoder && encoder->crtc_id != 0)
            return encoder->crtc_id;
    }
    for (int e = 0; e < connector.count_encoders; ++e) {
        const Encoder encoder(drmModeGetEncoder(fd, connector.encoders[e]));
        if (!encoder)
            continue;
        // possible_crtcs is a mask over positions in resources.crtcs, not over ids: 0b100 stands
        // for crtcs[2]. The mask has 32 bits, and shifting by 32 or more would be undefined.
        for (int c = 0; c < resources.count_crtcs && c < 32; ++c)
            if ((encoder->possible_crtcs & (1U << c)) != 0)
                return resources.crtcs[c];
    }
    // No KMS object has the id 0, so it can mean none; take() then refuses the card.
    return 0;
}

// The connectors that `crtc` drives now: they are put back on it.
void save_connectors(int fd, const drmModeRes &resources, uint32_t crtc)
{
    saved.connector_count = 0;
    for (int i = 0; i < resources.count_connectors; ++i) {
        const Connector connector(drmModeGetConnector(fd, resources.connectors[i]));
        if (!connector || connector->encoder_id == 0)
            continue;
        const Encoder encoder(drmModeGetEncoder(fd, connector->encoder_id));
        if (encoder && encoder->crtc_id == crtc &&
            saved.connector_count < static_cast<int>(saved.connectors.size()))
            saved.connectors[static_cast<std::size_t>(saved.connector_count++)] = connector->connector_id;
    }
}

// The mode the connector prefers (its monitor's native one), else the one
// that the CRTC has now, else the first it lists.
drmModeModeInfo mode_for(const drmModeConnector &connector, const drmModeCrtc *crtc)
{
    for (int m = 0; m < connector.count_modes; ++m)
        if ((connector.modes[m].type & DRM_MODE_TYPE_PREFERRED) != 0)
            return connector.modes[m];
    if (crtc != nullptr && crtc->mode_valid != 0)
        return crtc->mode;
    // There is a first mode to return: take() passes over connectors that list none.
    return connector.modes[0];
}

} // namespace

std::unique_ptr<Card> Card::open(std::string &error)
{
    const std::vector<std::string> paths = card_paths();
    if (paths.empty()) {
        error = "pas de carte graphique dans /dev/dri";
        return nullptr;
    }
    // The first card's reason is the one told: the others are seldom
    // screens of their own.
    std::string first_reason;
    for (const std::string &path : paths) {
        std::string reason;
        // A card that take() refuses is destroyed at the end of its turn, and the destructor
        // releases whatever had been acquired by then.
        std::unique_ptr<Card> card(new Card());
        if (card->take(path, reason))
            return card;
        if (first_reason.empty())
            first_reason.append(path).append(" : ").append(reason);
    }
    error = first_reason;
    return nullptr;
}

bool Card::take(const std::string &path, std::string &reason)
{
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) {
        reason = std::strerror(errno);
        return false;
    }
    // The first to open a card is its master; otherwise the card is
    // another program's, or free only to one who was its master before.
    if (drmIsMaster(fd_) == 0 && drmSetMaster(fd_) != 0) {
        reason = "un autre programme la tient";
        return false;
    }
    uint64_t dumb = 0;
    if (drmGetCap(fd_, DRM_CAP_DUMB_BUFFER, &dumb) != 0 || dumb == 0) {
        reason = "pas de mémoire d'image simple (dumb buffer)";
        return false;
    }
    const Resources resources(drmModeGetResources(fd_));
    if (!resources) {
        reason = "pas de réglage des modes (KMS)";
        return false;
    }
    // Held by pointer because a Freed can be neither copied nor assigned; the first connected
    // output that lists a mode ends the loop.
    std::unique_ptr<Connector> connector;
    for (int i = 0; i < resources->count_connectors && !connector; ++i) {
        auto candidate = std::make_unique<Connector>(drmModeGetConnector(fd_, resources->connectors[i]));
        if (*candidate && (*candidate)->connection == DRM_MODE_CONNECTED && (*candidate)->count_modes > 0)
            connector = std::move(candidate);
    }
    if (!connector) {
        reason = "pas d'écran branché";
        return false;
    }
    crtc_ = crtc_for(fd_, *resources.object, *connector->object);
    if (crtc_ == 0) {
        reason = "pas de contrôleur d'affichage pour l'écran";
        return false;
    }
    connector_ = (*connector)->connector_id;
    const Crtc found(drmModeGetCrtc(fd_, crtc_));
    // Copied by value, as the connector and CRTC it comes from are freed on return, while show()
    // needs the mode later.
    const drmModeModeInfo mode = mode_for(*connector->object, found.object);
    width_ = mode.hdisplay;
    height_ = mode.vdisplay;

    uint64_t size = 0;
    if (drmModeCreateDumbBuffer(fd_, static_cast<uint32_t>(width_), static_cast<uint32_t>(height_), 32, 0,
                                &handle_, &pitch_, &size) != 0) {
        // 0 tells the destructor that there is no buffer to destroy; buffer_ follows the same
        // rule.
        handle_ = 0;
        reason = std::string("pas de mémoire d'image : ") + std::strerror(errno);
        return false;
    }
    size_ = static_cast<std::size_t>(size);
    // The call takes up to four planes; XRGB8888 has only one, so the other entries stay 0.
    const std::array<uint32_t, 4> handles{handle_, 0, 0, 0};
    const std::array<uint32_t, 4> pitches{pitch_, 0, 0, 0};
    const std::array<uint32_t, 4> offsets{};
    if (drmModeAddFB2(fd_, static_cast<uint32_t>(width_), static_cast<uint32_t>(height_), DRM_FORMAT_XRGB8888,
                      handles.data(), pitches.data(), offsets.data(), &buffer_, 0) != 0) {
        buffer_ = 0;
        reason = std::string("pas d'image XRGB8888 : ") + std::strerror(errno);
        return false;
    }
    // The offset is a token that the driver gives for mmap() on the card's descriptor, not a
    // position in the picture. If asking for it fails, map stays MAP_FAILED and both failures end
    // in the same branch.
    uint64_t offset = 0;
    void *map = MAP_FAILED;
    if (drmModeMapDumbBuffer(fd_, handle_, &offset) == 0)
        map = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, static_cast<off_t>(offset));
    if (map == MAP_FAILED) {
        reason = std::string("l'image ne se projette pas en mémoire : ") + std::strerror(errno);
        return false;
    }
    map_ = static_cast<uint8_t *>(map);

    // Recorded only now that every step has succeeded, so a refused card leaves the record alone.
    saved.fd = fd_;
    saved.crtc = crtc_;
    saved.buffer = found ? found->buffer_id : 0;
    saved.x = found ? found->x : 0;
    saved.y = found ? found->y : 0;
    // False for a CRTC that was off or could not be read: put_card_back() then turns the output
    // off.
    saved.mode_valid = found && found->mode_valid != 0;
    if (saved.mode_valid)
        saved.mode = found->mode;
    save_connectors(fd_, *resources.object, crtc_);
    saved.shown_mode = mode;
    saved.showing = 0;
    return true;
}

Card::~Card()
{
    // The output leaves the buffer first, since removing a framebuffer still on the screen would
    // switch the output off. The rest goes in the reverse order of take(), each step guarded
    // because take() may have stopped halfway.
    put_card_back();
    if (map_ != nullptr)
        munmap(map_, size_);
    if (buffer_ != 0)
        drmModeRmFB(fd_, buffer_);
    if (handle_ != 0)
        drmModeDestroyDumbBuffer(fd_, handle_);
    if (fd_ >= 0)
        close(fd_);
    // The closed number may be given to another file, so put_card_back() must no longer find it.
    if (saved.fd == fd_)
        saved.fd = -1;
}

void Card::put(std::span<const uint32_t> pixels)
{
    // Copied row by row because the driver chooses the pitch, which may exceed the row: 1366
    // pixels take 5464 bytes, but a pitch rounded up to 64 would be 5504. `pixels` has no such
    // padding and must hold width times height values.
    const auto row_bytes = static_cast<std::size_t>(width_) * sizeof(uint32_t);
    for (int y = 0; y < height_; ++y)
        std::memcpy(map_ + static_cast<std::size_t>(y) * pitch_,
                    pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_), row_bytes);
    // Cards that scan out a copy of the buffer (virtio-gpu) copy it anew
    // only when told; the others need no telling.
    drmModeDirtyFB(fd_, buffer_, nullptr, 0);
}

// Can follow give_back(): the buffer stays made and mapped, so only the master and the mode are
// taken again.
bool Card::show() const
{
    if (drmIsMaster(fd_) == 0 && drmSetMaster(fd_) != 0)
        return false;
    // A copy, because libdrm wants a pointer to non-const and this method is const.
    uint32_t connector = connector_;
    if (drmModeSetCrtc(fd_, crtc_, buffer_, 0, 0, &connector, 1, &saved.shown_mode) != 0) {
        drmDropMaster(fd_);
        return false;
    }
    saved.showing = 1;
    return true;
}

void Card::give_back() { put_card_back(); }

void put_card_back()
{
    if (saved.showing == 0 || saved.fd < 0)
        return;
    // Cleared before the calls, so that a handler interrupting them does not start the same work
    // again.
    saved.showing = 0;
    // Restoring needs a mode, a buffer and at least one connector; lacking one of them, the CRTC
    // is turned off instead, with no buffer and no mode.
    if (saved.mode_valid && saved.buffer != 0 && saved.connector_count > 0)
        drmModeSetCrtc(saved.fd, saved.crtc, saved.buffer, saved.x, saved.y, saved.connectors.data(),
                       saved.connector_count, &saved.mode);
    else
        drmModeSetCrtc(saved.fd, saved.crtc, 0, 0, 0, nullptr, 0, nullptr);
    // Last, because setting the CRTC needs the master.
    drmDropMaster(saved.fd);
}

} // namespace drm
