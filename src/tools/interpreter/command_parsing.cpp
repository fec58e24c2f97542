#include "tools/interpreter/command_parsing.h"

#include <cstring>

#include "platform/sjis.h"

namespace zolt {

namespace {

bool delimiter(char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '='; }

struct Token {
  enum class Kind { word, option, plus } kind = Kind::word;
  std::string text;
};

// The words, switches and (when plus_splits) the "+" signs of a command's
// arguments; see split_dos_words.
std::vector<Token> tokens_of(const std::string& tail, bool plus_splits) {
  std::vector<Token> out;
  std::size_t i = 0;
  const std::size_t n = tail.size();
  while (i < n) {
    const char c = tail[i];
    if (delimiter(c)) {
      ++i;
      continue;
    }
    if (plus_splits && c == '+') {
      out.push_back({Token::Kind::plus, "+"});
      ++i;
      continue;
    }
    Token t;
    if (c == '/') {
      t.kind = Token::Kind::option;
      t.text.push_back('/');
      ++i;
    }
    bool quoted = false;
    while (i < n) {
      const std::size_t length = sjis::char_length(tail, i);
      const char d = tail[i];
      if (length == 1) {
        if (d == '"') {
          quoted = !quoted;
          ++i;
          continue;
        }
        if (!quoted && (delimiter(d) || d == '/' || (plus_splits && d == '+'))) break;
      }
      t.text.append(tail, i, length);
      i += length;
    }
    out.push_back(std::move(t));
  }
  return out;
}

std::string upper(const std::string& s) { return sjis::upper_ascii(s); }

struct NameSplit {
  std::string base;
  std::string ext;
  bool dot = false;
};

NameSplit split_name(const std::string& name) {
  if (name == "." || name == "..") return {name, "", false};
  std::size_t dot = std::string::npos;
  for (std::size_t i = 0; i < name.size(); i += sjis::char_length(name, i)) {
    if (name[i] == '.') dot = i;
  }
  if (dot == std::string::npos || dot == 0) return {name, "", false};
  return {name.substr(0, dot), name.substr(dot + 1), true};
}

// One part of wildcard_name.
std::string wildcard_part(const std::string& pattern, const std::string& old) {
  std::string out;
  std::size_t at = 0;   // place in the old part
  for (std::size_t p = 0; p < pattern.size();) {
    const std::size_t length = sjis::char_length(pattern, p);
    if (length == 1 && pattern[p] == '*') {
      if (at < old.size()) out += old.substr(at);
      return out;
    }
    if (length == 1 && pattern[p] == '?') {
      if (at < old.size()) {
        const std::size_t take = sjis::char_length(old, at);
        out += old.substr(at, take);
        at += take;
      }
    } else {
      out.append(pattern, p, length);
      if (at < old.size()) at += sjis::char_length(old, at);
    }
    p += length;
  }
  return out;
}

bool only_wildcards(const std::string& s) {
  return !s.empty() && s.find_first_not_of("*?") == std::string::npos;
}

}  // namespace

std::vector<std::string> split_dos_words(const std::string& tail) {
  std::vector<std::string> words;
  for (Token& t : tokens_of(tail, false)) words.push_back(std::move(t.text));
  return words;
}

std::string parse_copy_arguments(const std::string& tail, const std::string& copycmd, CopyArguments& out) {
  out = CopyArguments{};
  // COPYCMD sets the default for asking; the line's own switches win.
  for (const Token& t : tokens_of(copycmd, false)) {
    const std::string s = upper(t.text);
    if (s == "/Y") out.confirm = -1;
    if (s == "/-Y") out.confirm = 1;
  }
  std::vector<CopyItem> items;   // every name, the destination last
  std::vector<bool> after_plus;  // whether a "+" stood before each name
  char mode = 0;
  bool pending_plus = false;
  bool last_was_name = false;
  for (const Token& t : tokens_of(tail, true)) {
    if (t.kind == Token::Kind::plus) {
      pending_plus = true;
      last_was_name = false;
      continue;
    }
    if (t.kind == Token::Kind::option) {
      const std::string s = upper(t.text);
      if (s == "/A" || s == "/B") {
        mode = s[1];
        if (last_was_name) items.back().mode = mode;
      } else if (s == "/V") {
        out.verify = true;
      } else if (s == "/Y") {
        out.confirm = -1;
      } else if (s == "/-Y") {
        out.confirm = 1;
      } else {
        return "Invalid switch - " + t.text;
      }
      continue;
    }
    items.push_back({t.text, mode});
    after_plus.push_back(pending_plus);
    pending_plus = false;
    last_was_name = true;
  }
  if (items.empty()) return "Required parameter missing";
  // The sources: the first name and every name joined to it with "+".
  std::size_t count = 1;
  while (count < items.size() && after_plus[count]) ++count;
  out.sources.assign(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(count));
  out.joined = count > 1 || pending_plus;
  if (count < items.size()) out.destination = items[count];
  if (count + 1 < items.size()) return "Too many parameters - " + items[count + 1].path;
  return "";
}

std::string parse_delete_arguments(const std::string& tail, DeleteArguments& out) {
  out = DeleteArguments{};
  std::vector<std::string> paths;
  for (const Token& t : tokens_of(tail, false)) {
    if (t.kind == Token::Kind::option) {
      if (upper(t.text) == "/P") {
        out.ask_each = true;
        continue;
      }
      return "Invalid switch - " + t.text;
    }
    paths.push_back(t.text);
  }
  if (paths.empty()) return "Required parameter missing";
  if (paths.size() > 1) return "Too many parameters - " + paths[1];
  out.path = paths[0];
  return "";
}

bool deletes_whole_folder(const std::string& pattern) {
  const NameSplit parts = split_name(name_part(pattern));
  return only_wildcards(parts.base) && parts.dot && only_wildcards(parts.ext);
}

std::string parse_rename_arguments(const std::string& tail, RenameArguments& out) {
  out = RenameArguments{};
  std::vector<std::string> words;
  for (const Token& t : tokens_of(tail, false)) {
    if (t.kind == Token::Kind::option) return "Invalid switch - " + t.text;
    words.push_back(t.text);
  }
  if (words.size() < 2) return "Required parameter missing";
  if (words.size() > 2) return "Too many parameters - " + words[2];
  if (!folder_part(words[1]).empty()) return "Invalid parameter - " + words[1];
  out.from = words[0];
  out.to = words[1];
  return "";
}

std::string parse_one_argument(const std::string& tail, bool required, std::string& out) {
  out.clear();
  std::vector<std::string> words;
  for (const Token& t : tokens_of(tail, false)) {
    if (t.kind == Token::Kind::option) return "Invalid switch - " + t.text;
    words.push_back(t.text);
  }
  if (words.empty()) return required ? "Required parameter missing" : "";
  if (words.size() > 1) return "Too many parameters - " + words[1];
  out = words[0];
  return "";
}

std::optional<std::string> parse_on_off(const std::string& tail) {
  const std::vector<std::string> words = split_dos_words(tail);
  if (words.empty()) return std::string();
  if (words.size() > 1) return std::nullopt;
  const std::string word = upper(words[0]);
  if (word == "ON" || word == "OFF") return word;
  return std::nullopt;
}

std::string parse_for_line(const std::string& tail, ForLine& out) {
  out = ForLine{};
  const std::string syntax = "Syntax error";
  std::size_t i = 0;
  const std::size_t n = tail.size();
  const auto skip = [&] {
    while (i < n && delimiter(tail[i])) ++i;
  };
  // A keyword that a delimiter (or, for IN, the opening parenthesis) follows.
  const auto keyword = [&](const char* word, bool paren_may_follow) {
    const std::size_t length = std::strlen(word);
    if (i + length > n || upper(tail.substr(i, length)) != word) return false;
    const std::size_t after = i + length;
    if (after < n && !delimiter(tail[after]) && !(paren_may_follow && tail[after] == '(')) return false;
    i = after;
    return true;
  };
  skip();
  if (i + 1 >= n || tail[i] != '%') return syntax;
  const unsigned char v = static_cast<unsigned char>(tail[i + 1]);
  if (v == '%' || delimiter(static_cast<char>(v)) || sjis::is_lead(v) || v < 0x21) return syntax;
  out.variable = static_cast<char>(v);
  i += 2;
  if (i >= n || !delimiter(tail[i])) return syntax;
  skip();
  if (!keyword("IN", true)) return syntax;
  skip();
  if (i >= n || tail[i] != '(') return syntax;
  ++i;
  // The set runs to the closing parenthesis; its words keep their quotes.
  std::string word;
  bool quoted = false;
  bool closed = false;
  while (i < n) {
    const std::size_t length = sjis::char_length(tail, i);
    const char c = tail[i];
    if (length == 1 && c == '"') quoted = !quoted;
    if (length == 1 && !quoted && (c == ')' || delimiter(c))) {
      if (!word.empty()) out.set.push_back(word);
      word.clear();
      ++i;
      if (c == ')') {
        closed = true;
        break;
      }
      continue;
    }
    word.append(tail, i, length);
    i += length;
  }
  if (!closed) return syntax;
  skip();
  if (!keyword("DO", false)) return syntax;
  skip();
  if (i >= n) return syntax;
  out.command_at = i;
  return "";
}

std::string wildcard_name(const std::string& pattern, const std::string& name) {
  const NameSplit want = split_name(pattern);
  const NameSplit have = split_name(name);
  const std::string base = wildcard_part(want.base, have.base);
  const std::string ext = want.dot ? wildcard_part(want.ext, have.ext) : std::string();
  return ext.empty() ? base : base + "." + ext;
}

bool has_wildcards(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); i += sjis::char_length(text, i)) {
    if (sjis::char_length(text, i) == 1 && (text[i] == '*' || text[i] == '?')) return true;
  }
  return false;
}

std::string folder_part(const std::string& path) {
  std::size_t cut = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  for (std::size_t i = cut; i < path.size(); i += sjis::char_length(path, i)) {
    if (sjis::char_length(path, i) == 1 && (path[i] == '\\' || path[i] == '/')) cut = i + 1;
  }
  return path.substr(0, cut);
}

std::string name_part(const std::string& path) { return path.substr(folder_part(path).size()); }

std::string expand_prompt(const std::string& spec, const PromptValues& values) {
  std::string out;
  std::size_t i = 0;
  while (i < spec.size()) {
    const std::size_t length = sjis::char_length(spec, i);
    if (length != 1 || spec[i] != '$') {
      out.append(spec, i, length);
      i += length;
      continue;
    }
    if (i + 1 >= spec.size()) break;
    const std::size_t code_length = sjis::char_length(spec, i + 1);
    char code = code_length == 1 ? spec[i + 1] : '\0';
    i += 1 + code_length;
    if (code >= 'a' && code <= 'z') code = static_cast<char>(code - 'a' + 'A');
    switch (code) {
      case 'P': out += values.path; break;
      case 'N': out += values.drive; break;
      case 'G': out += '>'; break;
      case 'L': out += '<'; break;
      case 'B': out += '|'; break;
      case 'Q': out += '='; break;
      case '$': out += '$'; break;
      case 'T': out += values.time; break;
      case 'D': out += values.date; break;
      case 'V': out += values.version; break;
      case 'H': out += "\b \b"; break;
      case 'E': out += '\x1b'; break;
      case '_': out += "\r\n"; break;
      default: break;   // any other code stands for nothing
    }
  }
  return out;
}

}  // namespace zolt
