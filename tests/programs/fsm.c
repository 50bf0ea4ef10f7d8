/* A state machine with a switch: a tokenizer and an expression evaluator
   (precedence climbing) over a few inputs, and a run-length coder. */
#include "rt.h"

enum Kind { End, Number, Ident, Plus, Minus, Star, Slash, Percent, LParen, RParen, Bad };

/* Holds one token of lookahead. p is the cursor into the text, and kind and value describe the
   token that next read last. */
struct Lexer {
  const char *p;
  enum Kind kind;
  int value;
};

static int is_digit(char c) { return c >= '0' && c <= '9'; }
static int is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

/* Start skips blanks and finishes single-character tokens at once. Digits and letters move to
   InNumber or InIdent, which consume characters until one does not fit and leave that one
   unconsumed. At the NUL, p is not advanced, so later calls keep returning End. */
static void next(struct Lexer *lx) {
  enum { Start, InNumber, InIdent, Done } state = Start;
  lx->value = 0;
  while (state != Done) {
    char c = *lx->p;
    switch (state) {
      case Start:
        switch (c) {
          case ' ': case '\t': ++lx->p; break;
          case 0: lx->kind = End; state = Done; break;
          case '+': lx->kind = Plus; ++lx->p; state = Done; break;
          case '-': lx->kind = Minus; ++lx->p; state = Done; break;
          case '*': lx->kind = Star; ++lx->p; state = Done; break;
          case '/': lx->kind = Slash; ++lx->p; state = Done; break;
          case '%': lx->kind = Percent; ++lx->p; state = Done; break;
          case '(': lx->kind = LParen; ++lx->p; state = Done; break;
          case ')': lx->kind = RParen; ++lx->p; state = Done; break;
          default:
            if (is_digit(c)) state = InNumber, lx->kind = Number;
            else if (is_alpha(c)) state = InIdent, lx->kind = Ident;
            else lx->kind = Bad, ++lx->p, state = Done;
        }
        break;
      case InNumber:
        if (is_digit(c)) lx->value = lx->value * 10 + (c - '0'), ++lx->p;
        else state = Done;
        break;
      case InIdent:
        /* An identifier's value is a running hash, value * 31 + character. For example, "x" gives
           120. */
        if (is_alpha(c) || is_digit(c)) lx->value = lx->value * 31 + c, ++lx->p;
        else state = Done;
        break;
      case Done: break;
    }
  }
}

/* The low three bits of the hash choose a fixed value. For example, "x" gives 120, 120 & 7 = 0, so
   3; "y" gives 121, which is 1, so -4. */
static int variable(int hash) {
  switch (hash & 7) {
    case 0: return 3;
    case 1: return -4;
    case 2: return 10;
    case 3: return 7;
    case 4: return 100;
    case 5: return -1;
    case 6: return 42;
    default: return 0;
  }
}

static int expr(struct Lexer *lx, int min_prec, int *err);

/* Unary minus recurses into primary, so "-(-(-8))" gives -8. A parenthesised expression starts
   again at min_prec 0. A missing ')' sets err but still returns the value. */
static int primary(struct Lexer *lx, int *err) {
  switch (lx->kind) {
    case Number: { int v = lx->value; next(lx); return v; }
    case Ident: { int v = variable(lx->value); next(lx); return v; }
    case Minus: next(lx); return -primary(lx, err);
    case LParen: {
      next(lx);
      int v = expr(lx, 0, err);
      if (lx->kind != RParen) *err = 1;
      else next(lx);
      return v;
    }
    default: *err = 1; return 0;
  }
}

/* A token that is not an operator gets -1, which ends the loop in expr. */
static int prec(enum Kind k) {
  switch (k) {
    case Plus: case Minus: return 1;
    case Star: case Slash: case Percent: return 2;
    default: return -1;
  }
}

/* Operators are taken while their precedence is at least min_prec. The right operand is parsed at
   prec + 1, which makes operators of equal precedence group to the left. For "100 / 7 % 5": 100 /
   7 = 14, since the inner call stops at '%'; then 14 % 5 = 4. */
static int expr(struct Lexer *lx, int min_prec, int *err) {
  int lhs = primary(lx, err);
  while (prec(lx->kind) >= min_prec && prec(lx->kind) > 0) {
    enum Kind op = lx->kind;
    next(lx);
    int rhs = expr(lx, prec(op) + 1, err);
    switch (op) {
      case Plus: lhs += rhs; break;
      case Minus: lhs -= rhs; break;
      case Star: lhs *= rhs; break;
      /* A zero divisor sets err and leaves lhs unchanged, so evaluate prints "error" rather than a
         value. */
      case Slash: if (rhs) lhs /= rhs; else *err = 1; break;
      case Percent: if (rhs) lhs %= rhs; else *err = 1; break;
      default: break;
    }
  }
  return lhs;
}

static void evaluate(const char *text) {
  struct Lexer lx = {text, End, 0};
  int err = 0;
  next(&lx);
  int v = expr(&lx, 0, &err);
  /* Any tokens left over are an error. In "3 $ 4", '$' lexes as Bad, expr stops there and kind is
     not End. */
  if (lx.kind != End) err = 1;
  put_str(text);
  put_str(" = ");
  if (err) put_str("error");
  else put_dec(v);
  put_char('\n');
}

static int tokens(const char *text) {
  struct Lexer lx = {text, End, 0};
  int n = 0;
  /* Every token up to End is counted, Bad tokens included. */
  for (next(&lx); lx.kind != End; next(&lx)) ++n;
  return n;
}

/* Run-length coding, one state per position in a run. */
static size_t rle(const char *in, char *out) {
  size_t n = 0;
  while (*in) {
    char c = *in;
    int run = 0;
    while (*in == c && run < 9) ++in, ++run;
    out[n++] = (char)('0' + run);
    out[n++] = c;
  }
  /* out needs two characters per run plus the terminating NUL. The 20-character input here
     produces 12. */
  out[n] = 0;
  return n;
}

int main(void) {
  put_str("fsm\n");
  evaluate("1 + 2 * 3");
  evaluate("(1 + 2) * 3");
  evaluate("100 / 7 % 5 - -3");
  evaluate("x * (y + zz) - 17 / (2 + 3)");
  evaluate("2 * (3 + 4) * (5 - 6) / 7");
  evaluate("-(-(-8)) * 1000000 / 999");
  evaluate("1 / 0");
  evaluate("(1 + 2");
  evaluate("3 $ 4");
  put_line("tokens", tokens("alpha+beta*(gamma-12)/delta%7"));
  char out[64];
  rle("aaabccddddddddddddee", out);
  put_str(out);
  put_char('\n');
  check("rle", strcmp(out, "3a1b2c9d3d2e") == 0);
  put_line("failures", failures);
  return failures;
}
