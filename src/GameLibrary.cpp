// Keeps the game library non-empty while its modules are being written.
namespace game_library { int linked = 1; }
