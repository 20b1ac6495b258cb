// The parser: the tokens of an expression's text into a tree of evaluation nodes, the locals
// of nested blocks resolved to their activations, the limits of nesting enforced.
#include <algorithm>
#include <cmath>

#include "xbase/lexer.h"
#include "xbase/nodes.h"

namespace xb {

using namespace nodes;

namespace {

// The parameter names of one code block while its body is being parsed. Scopes live on the stack
// of parseBlock and link outwards through parent, so the chain mirrors the nesting of blocks in
// the text.
struct Scope {
  std::vector<std::string> names;
  Scope* parent = nullptr;
  bool captures = false;  // see BlockCode::capturesLocals
};

// Nesting of the parser's own recursion (brackets, calls, unary operators).
constexpr int kMaxParseNesting = 200;

// A recursive descent parser with one method per precedence level, from loosest to tightest: list,
// assignment, .OR., .AND., .NOT., comparison, sum, product, power, unary, postfix, primary. Each
// method parses its operands with the next tighter one and leaves the first token it cannot use to
// its caller. Nodes are built bottom up, so a child's height is final when its parent reads it.
// Errors are thrown, which abandons the whole parse.
class Parser {
 public:
  Parser(Runtime& rt, std::string_view text) : rt_(rt), text_(text), toks_(tokenize(text)) {}

  std::shared_ptr<CompiledExpr> parseExpression() {
    auto e = std::make_shared<CompiledExpr>();
    // The parser holds only a view of the text, so the result takes its own copy.
    e->text = std::string(text_);
    if (peek().kind == Tok::End) {
      // An empty expression evaluates to NIL.
      e->root = std::make_unique<Literal>(Value());
    } else {
      e->root = parseList();
    }
    // Whatever the grammar could not use is still here: in "1 2" the second number raises the
    // error.
    expect(Tok::End, "text in plus dupa expresie");
    // Copied last, since calls found anywhere in the text may set the flag.
    e->callsRoutine = callsRoutine_;
    return e;
  }

 private:
  Runtime& rt_;
  std::string_view text_;
  std::vector<Token> toks_;
  size_t p_ = 0;
  Scope* scope_ = nullptr;
  // Set when the text calls a function that is not built in, is not known yet, or is named by a
  // macro.
  bool callsRoutine_ = false;
  bool byRef_ = false;  // parsing the variable of an "@" argument
  int nesting_ = 0;

  [[noreturn]] void tooComplex() {
    // The error quotes at most the first 200 characters of the text.
    auto e = makeError(EG_COMPLEXITY, 1450, std::string(text_.substr(0, 200)));
    e->description = "Expresie prea complexa";
    throw XbError(e);
  }
  // One level of the parser's recursion, refused past the limit or when the
  // stack runs short.
  struct Nest {
    Parser& p;
    explicit Nest(Parser& parser) : p(parser) {
      // A throw from this constructor skips the destructor, so the count is not taken back; that
      // does no harm, as the parse ends there.
      if (++p.nesting_ > kMaxParseNesting || Runtime::stackShortForCompiler()) p.tooComplex();
    }
    ~Nest() { --p.nesting_; }
  };
  // Records that child hangs below parent; a tree too deep to evaluate is refused.
  void grow(Node& parent, const Node* child) {
    // Skipped arguments, omitted array elements and aliases given by name have no node and add no
    // height.
    if (!child) return;
    // This limit is needed besides Nest: a long chain such as 1 + 1 + 1 is parsed in a loop,
    // without recursion, yet its tree gets one level deeper with each operator.
    parent.height = std::max(parent.height, child->height + 1);
    if (parent.height > kMaxExpressionDepth) tooComplex();
  }
  void grow(Node& parent, const std::vector<ArgNode>& args) {
    for (auto& a : args) grow(parent, a.expr.get());
  }
  // A number literal: integers have the default width; a decimal literal
  // has ten integer positions (more when written with more digits; the sign
  // counts among them).
  static NodeP numberLiteral(const Token& t, bool negative) {
    double v = negative ? -t.number : t.number;
    if (t.isInteger && (t.intDigits == 0 || t.text.size() == (size_t)t.intDigits))
      return std::make_unique<Literal>(Value::number(v, 0, 0));
    // 1.5 gets width 10 and one decimal. -12345678901.5 has eleven integer digits and a sign, so
    // it gets width 12.
    int w = std::max(10, t.intDigits + (negative ? 1 : 0));
    return std::make_unique<Literal>(Value::number(v, w, t.decimals));
  }

  // Looking past the end yields the last token again, so callers may look ahead freely. The token
  // list must not be empty, or the subtraction would wrap around.
  const Token& peek(size_t k = 0) const { return toks_[std::min(p_ + k, toks_.size() - 1)]; }
  bool at(Tok k) const { return peek().kind == k; }
  bool accept(Tok k) {
    if (at(k)) {
      ++p_;
      return true;
    }
    return false;
  }
  // Stays on the last token once it is reached, so the position cannot run off the list.
  const Token& next() { return toks_[p_ < toks_.size() - 1 ? p_++ : p_]; }

  [[noreturn]] void error(const char* what) {
    // The column is that of the current token, counted from 1. A caller that wants the error to
    // point at a token must therefore report it before consuming that token.
    size_t pos = peek().pos;
    auto e = makeError(EG_SYNTAX, 1449, std::string(text_) + " (coloana " + std::to_string(pos + 1) + ")");
    e->description = std::string("Eroare de sintaxa: ") + what;
    e->args = {Value::string(std::string(text_)), Value::integer(double(pos + 1))};
    throw XbError(e);
  }
  void expect(Tok k, const char* what) {
    if (!accept(k)) error(what);
  }

  NodeP parseList() {
    NodeP first = parseAssign();
    // A single expression is returned as it is; only a comma makes a list node.
    if (!at(Tok::Comma)) return first;
    auto l = std::make_unique<ListNode>();
    l->items.push_back(std::move(first));
    while (accept(Tok::Comma)) l->items.push_back(parseAssign());
    for (auto& i : l->items) grow(*l, i.get());
    markUnread(l->items);
    return l;
  }

  static bool assignOp(Tok k, Op& op) {
    switch (k) {
      case Tok::PlusAssign:
        op = Op::Plus;
        return true;
      case Tok::MinusAssign:
        op = Op::Minus;
        return true;
      case Tok::StarAssign:
        op = Op::Mult;
        return true;
      case Tok::SlashAssign:
        op = Op::Div;
        return true;
      case Tok::PercentAssign:
        op = Op::Mod;
        return true;
      case Tok::CaretAssign:
        op = Op::Power;
        return true;
      default:
        return false;
    }
  }

  NodeP parseAssign() {
    // Brackets, arguments, subscripts and block bodies all come back through this method, so one
    // count here bounds the recursion they cause.
    Nest nest(*this);
    NodeP lhs = parseOr();
    Op op = Op::Eq;
    bool plain = at(Tok::Assign);
    if (plain || assignOp(peek().kind, op)) {
      // The left side is parsed as an ordinary expression and judged afterwards, so "a + b := 1"
      // is refused here, with the column at the assignment sign.
      if (!lhs->isLValue()) error("atribuire catre ceva ce nu este variabila");
      ++p_;
      auto n = std::make_unique<AssignNode>();
      n->target = std::move(lhs);
      // Recursing on the right makes assignment group from the right: a := b := 1 assigns b first
      // and a then takes that value.
      n->value = parseAssign();
      // For a plain := the operator stays at its initial Eq, which means nothing; compound tells
      // the two forms apart.
      n->op = op;
      n->compound = !plain;
      grow(*n, n->target.get());
      grow(*n, n->value.get());
      return n;
    }
    return lhs;
  }

  NodeP parseOr() {
    NodeP l = parseAnd();
    // The loop groups from the left: a .OR. b .OR. c becomes (a .OR. b) .OR. c.
    while (accept(Tok::Or)) {
      auto n = std::make_unique<OrNode>();
      n->a = std::move(l);
      n->b = parseAnd();
      grow(*n, n->a.get());
      grow(*n, n->b.get());
      l = std::move(n);
    }
    return l;
  }

  NodeP parseAnd() {
    NodeP l = parseNot();
    while (accept(Tok::And)) {
      auto n = std::make_unique<AndNode>();
      n->a = std::move(l);
      n->b = parseNot();
      grow(*n, n->a.get());
      grow(*n, n->b.get());
      l = std::move(n);
    }
    return l;
  }

  NodeP parseNot() {
    // .NOT. binds looser than the comparisons: .NOT. a = b negates the result of a = b.
    if (accept(Tok::Not)) {
      Nest nest(*this);
      auto n = std::make_unique<NotNode>();
      n->a = parseNot();
      grow(*n, n->a.get());
      return n;
    }
    return parseRel();
  }

  NodeP binary(Op op, NodeP a, NodeP b) {
    // The heights must be read before the operands are moved away. Operands of heights 3 and 1
    // give a node of height 4.
    int h = std::max(a->height, b->height) + 1;
    if (h > kMaxExpressionDepth) tooComplex();
    NodeP n = Binary::make(op, std::move(a), std::move(b));
    n->height = h;
    return n;
  }

  // All comparisons and "$" share one level and group from the left: a < b = c is (a < b) = c.
  NodeP parseRel() {
    NodeP l = parseAdd();
    for (;;) {
      Op op;
      switch (peek().kind) {
        case Tok::Eq:
          op = Op::Eq;
          break;
        case Tok::EqEq:
          op = Op::ExactEq;
          break;
        case Tok::Ne:
          op = Op::Ne;
          break;
        case Tok::Lt:
          op = Op::Lt;
          break;
        case Tok::Le:
          op = Op::Le;
          break;
        case Tok::Gt:
          op = Op::Gt;
          break;
        case Tok::Ge:
          op = Op::Ge;
          break;
        case Tok::Dollar:
          op = Op::Contains;
          break;
        default:
          return l;
      }
      ++p_;
      l = binary(op, std::move(l), parseAdd());
    }
  }

  NodeP parseAdd() {
    NodeP l = parseMul();
    for (;;) {
      Op op;
      if (at(Tok::Plus))
        op = Op::Plus;
      else if (at(Tok::Minus))
        op = Op::Minus;
      else
        return l;
      ++p_;
      l = binary(op, std::move(l), parseMul());
    }
  }

  NodeP parseMul() {
    NodeP l = parsePow();
    for (;;) {
      Op op;
      if (at(Tok::Star))
        op = Op::Mult;
      else if (at(Tok::Slash))
        op = Op::Div;
      else if (at(Tok::Percent))
        op = Op::Mod;
      else
        return l;
      ++p_;
      NodeP r = parsePow();
      if (op == Op::Div)
        if (NodeP q = exactQuotient(*l, *r)) {
          // The reduced number takes the place of the left operand, so a chain goes on reducing:
          // 100 / 10 / 2 becomes 10 / 2 and then 5.
          l = std::move(q);
          continue;
        }
      l = binary(op, std::move(l), std::move(r));
    }
  }

  // Two integers written in the text that divide exactly are one integer, as
  // the classic compiler reduces them (9 / 3 shows 3); a division that runs
  // carries the decimals of SET DECIMALS.
  static NodeP exactQuotient(const Node& a, const Node& b) {
    // Brackets leave no node of their own, so (9) / (3) also arrives here as two literals.
    auto* x = dynamic_cast<const Literal*>(&a);
    auto* y = dynamic_cast<const Literal*>(&b);
    if (!x || !y || !x->v.isNumber() || !y->v.isNumber() || x->v.decimals() != 0 || y->v.decimals() != 0) return {};
    // A zero divisor is not reduced; the division stays in the tree and meets the zero when it is
    // evaluated.
    if (y->v.asNumber() == 0) return {};
    double q = x->v.asNumber() / y->v.asNumber();
    // 7 / 2 is 3.5 and stays a division. Below 1e15 a double holds every whole number exactly, so
    // the reduced value loses nothing.
    if (std::trunc(q) != q || std::fabs(q) >= 1e15) return {};
    return std::make_unique<Literal>(Value::number(q, 0, 0));
  }

  NodeP parsePow() {
    // Signs bind tighter than "^" and powers group from the left: -2 ^ 2 is (-2) ^ 2, that is 4,
    // and 2 ^ 3 ^ 2 is 8 ^ 2, that is 64.
    NodeP l = parseUnary();
    while (accept(Tok::Caret)) l = binary(Op::Power, std::move(l), parseUnary());
    return l;
  }

  NodeP parseUnary() {
    if (accept(Tok::Minus)) {
      Nest nest(*this);
      // A negative literal stays a literal.
      if (at(Tok::Number) && !isPostfixAfterNumber() && !isPostfixOperator(peek(1).kind))
        return numberLiteral(next(), true);
      // Everything but a bare number is negated by a node. A number followed by a postfix sign
      // comes here too, so that the postfix applies before the minus.
      auto n = std::make_unique<NegNode>();
      n->a = parseUnary();
      grow(*n, n->a.get());
      return n;
    }
    if (accept(Tok::Plus)) {
      Nest nest(*this);
      auto n = std::make_unique<PlusNode>();
      n->a = parseUnary();
      grow(*n, n->a.get());
      return n;
    }
    if (at(Tok::Inc) || at(Tok::Dec)) {
      Nest nest(*this);
      bool inc = next().kind == Tok::Inc;
      NodeP t = parseUnary();
      // The operand is parsed in full first, so ++a[1] applies to the element and not to the
      // array.
      if (!t->isLValue()) error("++/-- cere o variabila");
      auto n = std::make_unique<IncDec>();
      n->target = std::move(t);
      n->inc = inc;
      n->prefix = true;
      grow(*n, n->target.get());
      return n;
    }
    // Reached when .NOT. follows a tighter operator. It still takes the whole comparison to its
    // right: a + .NOT. b = c is a + (.NOT. (b = c)).
    if (at(Tok::Not)) return parseNot();
    return parsePostfix();
  }

  bool isPostfixAfterNumber() const {
    // Valid only while the number itself is the current token, since it looks one token further.
    Tok k = peek(1).kind;
    return k == Tok::LBracket || k == Tok::Colon;
  }
  static bool isPostfixOperator(Tok k) { return k == Tok::Inc || k == Tok::Dec; }

  NodeP parsePostfix() {
    NodeP n = parsePrimary();
    for (;;) {
      if (accept(Tok::LBracket)) {
        // a[i, j] is a[i][j]
        for (;;) {
          auto ix = std::make_unique<IndexNode>();
          // What has been parsed so far becomes the base of the new node, so subscripts, sends and
          // increments can follow one another in any order.
          ix->base = std::move(n);
          ix->index = parseAssign();
          grow(*ix, ix->base.get());
          grow(*ix, ix->index.get());
          n = std::move(ix);
          if (!accept(Tok::Comma)) break;
        }
        expect(Tok::RBracket, "lipseste ']'");
      } else if (at(Tok::Colon) && peek(1).kind == Tok::Ident) {
        ++p_;
        auto s = std::make_unique<SendNode>();
        s->obj = std::move(n);
        s->member = next().text;
        // Without a bracket the argument list stays empty, so x:m and x:m() build the same node.
        if (accept(Tok::LParen)) s->args = parseArgs();
        grow(*s, s->obj.get());
        grow(*s, s->args);
        n = std::move(s);
      } else if (at(Tok::Inc) || at(Tok::Dec)) {
        // The sign is left unread after something that cannot be assigned, and the caller meets it
        // as an unexpected token: 5++ fails at the "++".
        if (!n->isLValue()) return n;
        auto i = std::make_unique<IncDec>();
        i->inc = next().kind == Tok::Inc;
        i->prefix = false;
        i->target = std::move(n);
        grow(*i, i->target.get());
        n = std::move(i);
      } else {
        return n;
      }
    }
  }

  std::vector<ArgNode> parseArgs() {  // after "(", consumes ")"
    std::vector<ArgNode> args;
    // f() has no arguments, while f(,) has two skipped ones: a comma always promises another
    // argument, even when nothing follows it. Skipped arguments keep a null expr.
    if (accept(Tok::RParen)) return args;
    for (;;) {
      ArgNode a;
      if (at(Tok::Comma) || at(Tok::RParen)) {
        // skipped argument
      } else if (accept(Tok::At)) {
        a.byRef = true;
        // The flag tells variable(), several calls further down, that the name's cell is going to
        // be shared.
        byRef_ = true;
        a.expr = parsePrimaryVariable();
        byRef_ = false;
      } else {
        a.expr = parseAssign();
      }
      args.push_back(std::move(a));
      if (accept(Tok::Comma)) continue;
      expect(Tok::RParen, "lipseste ')'");
      return args;
    }
  }

  // "@name": a variable whose cell is passed.
  NodeP parsePrimaryVariable() {
    if (at(Tok::Ident) || at(Tok::MacroName)) {
      // The postfix signs are read as well, so @a[1] parses as an indexed element and not as the
      // array.
      NodeP n = parsePostfix();
      return n;
    }
    error("'@' cere un nume de variabila");
  }

  // Local of an enclosing block, or -1.
  bool findLocal(const std::string& name, int& depth, int& index) {
    depth = 0;
    // The search goes from the innermost block outwards, so an inner parameter hides an outer one
    // of the same name. In {|x| {|y| x + y}} the inner body finds y at depth 0 and x at depth 1,
    // both with index 0. When nothing is found, index is left unset.
    for (Scope* s = scope_; s; s = s->parent, ++depth) {
      for (size_t i = 0; i < s->names.size(); ++i)
        if (s->names[i] == name) {
          index = (int)i;
          return true;
        }
    }
    return false;
  }

  NodeP variable(const std::string& name) {
    int d, i;
    if (findLocal(name, d, i)) {
      if (byRef_) {
        // Its cell is shared with the callee: the block keeps its locals on the heap.
        Scope* s = scope_;
        // The scope to mark is the one that owns the name, d levels out, and not the block being
        // parsed.
        for (int k = 0; k < d; ++k) s = s->parent;
        s->captures = true;
      }
      return std::make_unique<LocalVar>(d, i, name);
    }
    // No block declares the name, so its meaning is left open. The node keeps a pointer to the
    // runtime's symbol, which must stay valid as long as the tree is used.
    return std::make_unique<AmbiguousVar>(name, &rt_.symbol(name));
  }

  // After "->": a field name, "(expr)" or a macro.
  NodeP aliasTarget(AliasSpec spec, bool memvar, bool currentField) {
    if (memvar) {
      if (!at(Tok::Ident)) error("M-> cere un nume");
      std::string name = next().text;
      // Block parameters are not searched here, so M->x means the memory variable even inside {|x|
      // ...}.
      return std::make_unique<MemvarRef>(name, &rt_.symbol(name));
    }
    if (accept(Tok::LParen)) {
      auto n = std::make_unique<AliasedExpr>();
      n->alias = std::move(spec);
      // The brackets take a whole list, so several expressions can stand under one alias.
      n->expr = parseList();
      expect(Tok::RParen, "lipseste ')'");
      grow(*n, n->alias.expr.get());
      grow(*n, n->expr.get());
      return n;
    }
    if (!at(Tok::Ident)) error("dupa '->' trebuie un nume de cimp");
    auto f = std::make_unique<FieldRef>();
    f->name = next().text;
    f->current = currentField;
    // FIELD->name carries no alias at all; current marks it instead.
    if (!currentField) f->alias = std::move(spec);
    grow(*f, f->alias.expr.get());
    return f;
  }

  NodeP parsePrimary() {
    // The reference stays good after the position moves on, because the token list does not change
    // during the parse.
    const Token& t = peek();
    switch (t.kind) {
      case Tok::Number: {
        NodeP n = numberLiteral(next(), false);
        // An area number before "->" names the area (200->(EOF())).
        if (accept(Tok::Arrow)) {
          AliasSpec spec;
          spec.expr = std::move(n);
          return aliasTarget(std::move(spec), false, false);
        }
        return n;
      }
      case Tok::String:
        ++p_;
        return std::make_unique<Literal>(Value::string(t.text));
      case Tok::True:
        ++p_;
        return std::make_unique<Literal>(Value::logical(true));
      case Tok::False:
        ++p_;
        return std::make_unique<Literal>(Value::logical(false));
      case Tok::Nil:
        ++p_;
        return std::make_unique<Literal>(Value());
      case Tok::LParen: {
        ++p_;
        NodeP inner = parseList();
        expect(Tok::RParen, "lipseste ')'");
        if (accept(Tok::Arrow)) {
          AliasSpec spec;
          spec.expr = std::move(inner);
          return aliasTarget(std::move(spec), false, false);
        }
        // The inner node is returned without a wrapper, so a bracketed expression behaves in the
        // tree just as a bare one.
        return inner;
      }
      case Tok::LBrace:
        return parseBrace();
      case Tok::MacroName: {
        ++p_;
        if (accept(Tok::LParen)) {
          // &name(args), &name.(args): the function the variable names.
          auto call = std::make_unique<MacroCallNode>();
          call->text = t.text;
          call->args = parseArgs();
          grow(*call, call->args);
          // The function is known only when the macro is evaluated, so the expression must be
          // taken to call a routine.
          callsRoutine_ = true;
          return call;
        }
        auto m = std::make_unique<MacroNode>();
        m->text = t.text;
        if (accept(Tok::Arrow)) {
          AliasSpec spec;
          // In &name->field the macro supplies the alias, not the field.
          spec.expr = std::move(m);
          return aliasTarget(std::move(spec), false, false);
        }
        return m;
      }
      case Tok::MacroExpr: {
        ++p_;
        expect(Tok::LParen, "lipseste '(' dupa '&'");
        auto m = std::make_unique<MacroNode>();
        m->expr = parseList();
        expect(Tok::RParen, "lipseste ')'");
        grow(*m, m->expr.get());
        return m;
      }
      case Tok::Ident: {
        std::string name = t.text;
        ++p_;
        if (accept(Tok::LParen)) return parseCall(name);
        if (accept(Tok::Arrow)) {
          // These words are tested before an ordinary alias name, so M->x never refers to a work
          // area called M.
          if (name == "M" || name == "MEMVAR" || name == "MEMV" || name == "MEMVA") return aliasTarget({}, true, false);
          if (name == "FIELD" || name == "_FIELD" || name == "FIEL") return aliasTarget({}, false, true);
          AliasSpec spec;
          spec.name = name;
          return aliasTarget(std::move(spec), false, false);
        }
        return variable(name);
      }
      case Tok::End:
        error("expresie incompleta");
      default:
        error("simbol neasteptat");
    }
  }

  NodeP parseCall(const std::string& name) {
    if (name == "IIF" || name == "IF") {
      auto n = std::make_unique<IifNode>();
      std::vector<ArgNode> args = parseArgs();
      // Only the condition is required. IIF(x,,1) has three arguments and passes, leaving its
      // first branch null.
      if (args.size() != 3 || !args[0].expr) error("IIF cere trei argumente");
      n->cond = std::move(args[0].expr);
      n->a = std::move(args[1].expr);
      n->b = std::move(args[2].expr);
      grow(*n, n->cond.get());
      grow(*n, n->a.get());
      grow(*n, n->b.get());
      return n;
    }
    std::unique_ptr<CallNode> c;
    // A second, non-owning pointer to the node that c holds, kept to reach the one step that EVAL
    // has beyond other calls.
    EvalCallNode* evalCall = nullptr;
    if (name == "EVAL")
      c.reset(evalCall = new EvalCallNode());
    else if (name == "VALTYPE")
      c = std::make_unique<ValtypeCallNode>();
    else
      c = std::make_unique<CallNode>();
    c->name = name;
    c->fn = rt_.findFunction(name);
    // An unknown name is no error at this point; it counts as a routine, since it may turn out to
    // be one later.
    if (!c->fn || !c->fn->builtin) callsRoutine_ = true;
    bool constant = false;
    // The quick form is stored together with the plain function it was taken from, so that the
    // pair can be checked against each other.
    if (c->fn && (c->quick = quickFormOf(c->fn->plain, &constant))) c->quickFor = c->fn->plain;
    c->args = parseArgs();
    // Both placement steps work on the node's arguments, so they come after these are stored.
    c->placeArgs();
    if (evalCall) evalCall->placeCopies();
    grow(*c, c->args);
    // One skipped, by-reference or non-constant argument is enough to rule this out. A call
    // without arguments passes the test, and then the function alone decides.
    c->constantCall = constant && std::all_of(c->args.begin(), c->args.end(), [](const ArgNode& a) {
                        return a.expr && !a.byRef && a.expr->reach == Reach::Constant;
                      });
    // The argument replaces the call, so INT(9) / INT(3) reaches exactQuotient as 9 / 3 and
    // becomes 3.
    if (wholeInt(*c)) return std::move(c->args[0].expr);
    return c;
  }

  // INT of a whole number written in the text is that number as it was, as the classic
  // compiler reduces it: a division by another such number is then reduced as theirs is.
  static bool wholeInt(const CallNode& c) {
    // The function must be the built-in one: a program's own INT is still called. INT(9.0) stays a
    // call as well, because its argument has a decimal.
    if (c.name != "INT" || !c.fn || !c.fn->builtin || c.args.size() != 1 || c.args[0].byRef) return false;
    auto* x = dynamic_cast<const Literal*>(c.args[0].expr.get());
    return x && x->v.isNumber() && x->v.decimals() == 0 && std::trunc(x->v.asNumber()) == x->v.asNumber();
  }

  NodeP parseBrace() {
    expect(Tok::LBrace, "lipseste '{'");
    if (at(Tok::Pipe)) return parseBlock();
    // {=>}: an empty hash
    if (at(Tok::HashArrow) && peek(1).kind == Tok::RBrace) {
      p_ += 2;
      return std::make_unique<HashLit>();
    }
    if (accept(Tok::RBrace)) return std::make_unique<ArrayLit>();
    // What follows the first expression tells a hash from an array. The first element can
    // therefore not be omitted, although later ones can.
    NodeP first = parseAssign();
    if (accept(Tok::HashArrow)) {
      auto h = std::make_unique<HashLit>();
      NodeP v = parseAssign();
      h->items.emplace_back(std::move(first), std::move(v));
      while (accept(Tok::Comma)) {
        NodeP k = parseAssign();
        // Once the first pair has made this a hash, each further entry needs its own "=>".
        expect(Tok::HashArrow, "lipseste '=>' in tabela asociativa");
        h->items.emplace_back(std::move(k), parseAssign());
      }
      expect(Tok::RBrace, "lipseste '}'");
      for (auto& [k, v] : h->items) {
        grow(*h, k.get());
        grow(*h, v.get());
      }
      return h;
    }
    auto a = std::make_unique<ArrayLit>();
    a->items.push_back(std::move(first));
    // A comma always opens one more element: {1,,3} has three with the middle one null, and {1,}
    // has two.
    while (accept(Tok::Comma)) {
      if (at(Tok::Comma) || at(Tok::RBrace))
        a->items.push_back(nullptr);
      else
        a->items.push_back(parseAssign());
    }
    expect(Tok::RBrace, "lipseste '}'");
    for (auto& i : a->items) grow(*a, i.get());
    return a;
  }

  NodeP parseBlock() {
    // The caller has just consumed the "{", so the token before the current one marks where the
    // block's text begins.
    size_t startPos = toks_[p_ - 1].pos;
    expect(Tok::Pipe, "lipseste '|'");
    // The enclosing block's activation is captured by this one.
    if (scope_) scope_->captures = true;
    // scope_ will point at this local object, so it has to be set back to the parent before the
    // method returns.
    Scope sc;
    sc.parent = scope_;
    if (!accept(Tok::Pipe)) {
      for (;;) {
        // Parameters are names only. {|| ...} skips this loop and has none.
        if (!at(Tok::Ident)) error("parametrul unui bloc trebuie sa fie un nume");
        sc.names.push_back(next().text);
        if (accept(Tok::Pipe)) break;
        expect(Tok::Comma, "lipseste ',' intre parametrii blocului");
      }
    }
    auto code = std::make_shared<BlockCode>();
    code->params = (int)sc.names.size();
    code->locals = code->params;
    scope_ = &sc;
    // An empty body is allowed and leaves the block without expressions.
    if (!at(Tok::RBrace)) {
      code->body.push_back(parseAssign());
      while (accept(Tok::Comma)) code->body.push_back(parseAssign());
    }
    markUnread(code->body);
    scope_ = sc.parent;
    // Taken before the brace is consumed, while it is still the current token. In "A := {|x| x}"
    // the block starts at 5 and its brace is at 11, so 7 characters are copied.
    size_t endPos = peek().pos;
    expect(Tok::RBrace, "lipseste '}' la sfirsitul blocului");
    code->text = std::string(text_.substr(startPos, endPos + 1 - startPos));
    // Read only after the body is parsed, because nested blocks and "@" arguments inside it are
    // what set the flag.
    code->capturesLocals = sc.captures;
    auto n = std::make_unique<BlockLit>();
    // The expressions of the body count towards the depth of the enclosing tree. This has to
    // happen before code is moved into the node.
    for (auto& b : code->body) grow(*n, b.get());
    n->code = std::move(code);
    return n;
  }
};

}  // namespace

// The parser serves one text and is dropped on return. Syntax errors and excessive nesting leave
// as a thrown XbError, so a returned tree is complete.
std::shared_ptr<CompiledExpr> compileExpression(Runtime& rt, std::string_view text) {
  Parser p(rt, text);
  return p.parseExpression();
}

}  // namespace xb
