/* Calls a function of its own that no source defines: it does not link. */
int helper(int v);

int main(void) { return helper(3); }
