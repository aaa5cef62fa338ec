// Linked into every room's module: the stamp of the build that made it,
// which the chooser compares with its own before it opens the room.
extern "C" {
extern const char diaporama_room_stamp[];
const char diaporama_room_stamp[] = DIAPORAMA_ROOM_STAMP;
}
