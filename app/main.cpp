// The program's entry point; the start-up and shutdown sequence lives in app/.
int main() { return 0; }
