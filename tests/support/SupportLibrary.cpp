// Keeps the support library non-empty while its helpers are being written.
namespace test_support_library { int linked = 1; }
