// Text-search XML reader under every document and reply reader.
//
// Not a parser: the document is kept as one text, a group is found by a
// plain search for its opening and closing tags, and one element at a time
// is read out of the group last found and converted by the field kinds the
// generator writes with. Namespaces, nesting and schemas are the caller's
// business. An absent group, element or attribute reads as empty or 0.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/fiscal/fscConversao.h"
#include "foundation/xml/fscGerador.h"

namespace vizu {

// Optional process-wide conversion hook of rCampo: called before the
// reader's own conversion with the kind, the upper-cased tag, the trimmed
// content, the result to fill and a flag that starts false; when the hook
// sets the flag, rCampo returns what it stored.
using TLeitorConversao = void (*)(TfscTipoCampo Tipo, const std::string& TAG,
                                  const std::string& Conteudo, TValorCampo& Resultado,
                                  bool& Tratado);
// The hook in force (none unless assigned).
TLeitorConversao& LeitorConversao();

// rCampo asked for a kind it does not read (Boolean, untrimmed text, numeric
// text, one decimal).
class ELeitorConteudoInvalido : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace detalhe {

// Hash of a tag name's ASCII upper-case form (of the name in any case), as
// the reader's tag index computes it: the name's bytes in words of eight,
// little-endian, each word folded to upper case and mixed in. Evaluated where the program is built
// for the names readers ask for (TNomeCampo); the index computes the same
// value with word loads.
// The same value by word loads, for names known at run time.
std::size_t HashNomeTagPorPalavras(std::string_view s);

constexpr std::size_t HashNomeTag(std::string_view s) {
  static_assert(std::endian::native == std::endian::little,
                "the tag index reads names in little-endian words");
  if (!std::is_constant_evaluated()) return HashNomeTagPorPalavras(s);
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  auto maiuscula = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return static_cast<std::uint64_t>(u >= 'a' && u <= 'z' ? u - 32 : u);
  };
  auto palavra = [&](std::size_t de, std::size_t n) {
    std::uint64_t w = 0;
    for (std::size_t k = 0; k < n; ++k) w |= maiuscula(s[de + k]) << (8 * k);
    return w;
  };
  const std::size_t n = s.size();
  std::uint64_t h = n * kMul;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    h = (h ^ palavra(i, 8)) * kMul;
    h ^= h >> 29;
  }
  if (i < n) h = (h ^ palavra(i, n - i)) * kMul;
  h ^= h >> 32;
  return static_cast<std::size_t>(h ^ (h >> 17));
}

}  // namespace detalhe

// A tag name with what the reader works out of it before a lookup: the
// name without the blanks around it and the hash of its upper-case form. A
// name written in the program is worked out where the program is built;
// readers that ask for the same names item after item then skip that work
// at every field. The name is not copied: it refers to the text it was
// made from (a literal, for one made where the program is built).
class TNomeCampo {
 public:
  template <std::size_t N>
  consteval TNomeCampo(const char (&nome)[N]) : TNomeCampo(std::string_view(nome, N - 1), 0) {}
  // A name known only at run time, referring to nome.
  static TNomeCampo DeTexto(std::string_view nome) { return TNomeCampo(nome, 0); }

  // The name as written, without the blanks around it.
  constexpr std::string_view Nome() const { return nome_; }
  // detalhe::HashNomeTag of the name.
  constexpr std::size_t Hash() const { return hash_; }
  // No "<" or ">" in the name and no "/" before it: a name the tag index
  // can hold.
  constexpr bool Indexavel() const { return indexavel_; }

 private:
  constexpr TNomeCampo(std::string_view nome, int) {
    std::size_t i = 0, n = nome.size();
    while (i < n && static_cast<unsigned char>(nome[i]) <= 32) ++i;
    while (n > i && static_cast<unsigned char>(nome[n - 1]) <= 32) --n;
    nome_ = nome.substr(i, n - i);
    indexavel_ = nome_.empty() || nome_[0] != '/';
    for (char c : nome_) indexavel_ = indexavel_ && c != '<' && c != '>';
    hash_ = detalhe::HashNomeTag(nome_);
  }

  std::string_view nome_;
  std::size_t hash_ = 0;
  bool indexavel_ = false;
};

// Byte offset of the first occurrence of busca in texto at or after de;
// npos when absent (busca empty: de, when de is within texto). Byte-exact,
// linear in the text's size; much faster than a search by first byte on
// markup, where "<" is everywhere.
std::size_t BuscarTrecho(std::string_view texto, std::string_view busca, std::size_t de = 0);
class TLeitor {
 public:
  static constexpr int kNiveis = 11;  // levels 0 to 10

  TLeitor() = default;
  TLeitor(const TLeitor&) = delete;
  TLeitor& operator=(const TLeitor&) = delete;
  TLeitor(TLeitor&&) = default;
  TLeitor& operator=(TLeitor&&) = default;

  // The whole XML text to read.
  std::string Arquivo;
  // The current group: what the last rExtrai returned (or what the caller
  // assigned); rCampo, rCampoCNPJCPF and rAtributo search only here.
  std::string Grupo;
  // Decimal kinds read the content as an integer with implied decimals.
  bool FloatIsIntString = false;

  // Loads the file (a byte-order mark selects UTF-8 or UTF-16; without one
  // UTF-8 when the bytes are valid UTF-8, else Windows-1252) and stores its
  // lines joined by CR LF, with a final CR LF. Throws std::runtime_error
  // when the file cannot be read. Always true otherwise.
  bool CarregarArquivo(const std::string& CaminhoArquivo);
  // Arquivo := the stream's text. Always true.
  bool CarregarArquivo(std::istream& Stream);

  // Finds the item-th group TagInicio (closed by TagFim, by default the same
  // name) in the text of level nivel - 1 and stores it as level nivel and
  // as Grupo; an absent group gives "" and leaves level nivel as it was.
  // Throws std::out_of_range for a level outside 1..10.
  std::string rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim = "",
                      int item = 1);
  // rExtrai without the copy of the group it returns: true when the group
  // was found.
  bool rExtraiGrupo(int nivel, std::string_view TagInicio, std::string_view TagFim = "",
                    int item = 1);
  // rExtraiGrupo of the first group TagInicio (closed by the same name),
  // read as absent at once when no closing tag beginning with
  // "</" + TagInicio occurs in the text of level nivel - 1: Grupo is then
  // empty and level nivel keeps its text. Readers of optional groups, most
  // of them absent, are told so by one lookup.
  bool rExtraiGrupoFechado(int nivel, const TNomeCampo& TagInicio);
  // The content of the first element TAG in Grupo (before the stop tag
  // TAGparada, when given), converted by Tipo. Date and time kinds throw
  // EConversaoInvalida for a malformed content; kinds that cannot be read
  // throw ELeitorConteudoInvalido.
  TValorCampo rCampo(TfscTipoCampo Tipo, std::string_view TAG, std::string_view TAGparada = "");
  // rCampo for a caller that changes Grupo only through this reader's own
  // calls (rExtrai and its kin, GroupRestore, AtribuirGrupo): a group the
  // reader cut out of a level is then that level's text, and is not
  // compared with it again at every field.
  TValorCampo rCampoDoGrupoLido(TfscTipoCampo Tipo, const TNomeCampo& TAG);
  // Grupo := texto, for such a caller.
  void AtribuirGrupo(std::string_view texto);
  // The CNPJ element's text, or the CPF element's when that is empty.
  std::string rCampoCNPJCPF(std::string_view TAGparada = "");
  // The decoded value of the attribute (searched from Tag on, when Tag
  // occurs before it); empty when absent.
  TValorCampo rAtributo(std::string_view Atributo, std::string_view Tag = "");
  // 1-based position of the last occurrence of SubStr in S; 0 when absent.
  int PosLast(std::string_view SubStr, std::string_view S) const;
  // Saves Grupo on the group stack.
  void GroupStore();
  // Grupo := the top of the stack (popped with ARemoveLast); Arquivo when
  // the stack is empty.
  void GroupRestore(bool ARemoveLast);

  // The text held by a level (0 to 10); level 0 is Arquivo itself.
  const std::string& Nivel(int nivel) const {
    return nivel == 0 ? Arquivo : FNiveis.at(static_cast<std::size_t>(nivel));
  }

 private:
  // Where a walk over the occurrences of one group stopped: readers ask for
  // item 1, 2, 3 ... in turn, and each item goes on from the end of the one
  // before instead of counting the closing tags from the start again.
  struct TCursor {
    std::string fecha;
    std::uint64_t geracao = 0;  // of the level searched (level 0: see FonteDoCursor)
    const char* dados = nullptr;
    std::size_t tamanho = 0;
    int itensPulados = -1;  // closing tags skipped so far
    std::size_t posicao = 0;  // just after the last skipped closing tag
  };
  // Every element-like tag of a text ("<name>" or "</name>", keyed by the
  // name, ASCII case folded), with the positions of all its openings and all
  // its closings in order: rCampo finds both tags of a field by one lookup
  // instead of searching the group again for each field, and a group cut
  // out of the indexed text is served by the same index within its bounds.
  class TIndiceTags {
   public:
    struct Entrada {
      std::uint32_t inicio = 0;  // of the name, in the text
      std::uint32_t tamanho = 0;
      std::uint32_t hash = 0;  // low bits of the name's hash: most mismatches stop here
      std::uint32_t marca = 0;  // the build that filled it; other entries are free
      std::uint32_t primeira[2] = {0, 0};  // into posicoes_: openings, closings
      std::uint32_t quantidade[2] = {0, 0};
    };
    void Montar(std::string_view texto);
    bool Pronto() const { return pronto_; }
    // Some closing tag of the text has a ":" after "</": a name with a
    // prefix, which the lookups by name do not see.
    bool FechamentoComDoisPontos() const { return doisPontos_; }
    // The entry of a name (in any case, one TNomeCampo calls indexable) in
    // the text the index was built from, given the name's hash
    // (detalhe::HashNomeTag); nullptr when the name has no tag there.
    const Entrada* Procurar(std::string_view texto, std::string_view nome, std::size_t hash) const;
    // Byte offset of the first opening (or closing) tag of the entry lying
    // wholly within [de, ate); npos when there is none.
    std::size_t Primeira(const Entrada& en, bool fechamento, std::size_t de,
                         std::size_t ate) const;

   private:
    std::vector<Entrada> tabela_;
    std::uint32_t marca_ = 0;
    bool pronto_ = false;
    bool doisPontos_ = false;
    std::vector<std::uint32_t> usadas_;  // slots filled by this build
    std::vector<std::uint32_t> posicoes_;  // of the "<", grouped by entry and kind
    std::vector<std::uint32_t> ocorrencias_;  // working list: slot and kind, position
  };
  // Where the text of a level lies in the text of level 1, while level 1
  // stays the one it was cut from: all the levels of one group share the
  // index of level 1 instead of each indexing its own copy.
  struct TOrigem {
    bool valida = false;
    std::uint64_t geracao = 0;  // of level 1
    std::size_t posicao = 0;
  };

  bool ExtrairGrupo(int nivel, std::string_view TagInicio, std::string_view TagFim, int item,
                    std::size_t fechamentoDesde);
  TValorCampo LerCampo(TfscTipoCampo Tipo, const TNomeCampo& TAG, std::string_view TAGparada,
                       bool grupoLido);

  std::array<std::string, kNiveis> FNiveis;
  std::array<std::uint64_t, kNiveis> FGeracoes{};
  std::array<TOrigem, kNiveis> FOrigens{};
  int FUltimoNivel = 0;  // the level whose text rExtrai last gave as Grupo
  std::vector<std::string> FGrupos;
  std::string FChave;  // rCampo's working key
  std::array<TCursor, kNiveis> FCursores;  // one walk per level searched
  // Grupo as last seen by rCampo when it is no level's text, and the index
  // of its tags.
  std::string FGrupoBase;
  bool FIndiceValido = false;
  TIndiceTags FIndice;
  // The index of level 1, for the generation of level 1 it was built from.
  TIndiceTags FIndiceNivel1;
  bool FIndiceNivel1Valido = false;
  std::uint64_t FIndiceNivel1Geracao = 0;
};

}  // namespace vizu
