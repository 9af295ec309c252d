// Entry point of the desktop client.
int main(int argc, char** argv) { return 0; }
