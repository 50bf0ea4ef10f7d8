/* A second main, for a program built with another source that defines one: it does not link. */
int main(void) { return 0; }
