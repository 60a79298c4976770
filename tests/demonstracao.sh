#!/usr/bin/env bash
# run.sh on a fresh folder, without a display, with a build that already
# holds vizu and vizu-autoridade-local: the demonstration is set up (database
# with user, issuer, products and customers; the issuer's certificate where
# the store finds it; Connection.ini naming the demonstration CA and CNPJ
# registry; the IBPT table; the shipped layouts), the program opens
# offscreen and ends; a second run changes nothing.
#   tests/demonstracao.sh <project folder> <build folder>
set -euo pipefail
projeto=$1
build=$2
pasta=$(mktemp -d "${TMPDIR:-/tmp}/vizu-demonstracao-XXXXXX")
trap 'rm -rf "$pasta"' EXIT
demo=$pasta/demo
raiz=$demo/raiz
falhas=0
falha() { echo "FALHA: $*" >&2; falhas=$((falhas + 1)); }

executar() {  # the output of one run in $pasta/saida.N
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM VIZU_DEMO_DIR="$demo" VIZU_BUILD_DIR="$build" \
    timeout 120 "$projeto/run.sh" > "$pasta/saida.$1" 2>&1 || {
    local rc=$?
    cat "$pasta/saida.$1" >&2
    falha "run.sh ($1ª execução) terminou com $rc"
  }
}
contar() { sqlite3 "$raiz/VIZuNFe.sqlite3" "select count(*) from $1"; }
# What a second run must not change: the database's content, the files put
# in place, and Connection.ini but for the registry's port.
retrato() {
  sqlite3 "$raiz/VIZuNFe.sqlite3" .dump
  (cd "$raiz" && find . -type f ! -name 'VIZuNFe.sqlite3*' ! -name Connection.ini ! -name VIZuNFeServicos.ini \
    -exec sha256sum {} + | sort -k2)
  grep -v '^URL_CNPJ=' "$raiz/Connection.ini"
}

executar 1
saida=$(cat "$pasta/saida.1")
grep -q 'offscreen' <<< "$saida" || falha "não disse que abriu offscreen"
grep -q 'EMPRESA DEMONSTRACAO LTDA - CNPJ 11222333000181 - Ambiente 2' <<< "$saida" || falha "emitente não listado"
grep -q 'Demonstração: 3 produtos cadastrados' <<< "$saida" || falha "produtos não anunciados"

[ -s "$raiz/VIZuNFe.sqlite3" ] || falha "sem banco"
# The store looks in VIZU_CERT_DIR (run.sh: <root>/certificados) for the
# serial's file and its password in VIZU_CERT_SECRETS.
[ -s "$raiz/certificados/5A1E.pfx" ] || falha "sem certificado do emitente"
grep -q '^5A1E=' "$demo/certificados.senhas" || falha "sem senha do certificado"
openssl pkcs12 -in "$raiz/certificados/5A1E.pfx" -passin "pass:$(cat "$demo/pki/senha.txt")" -nokeys 2>/dev/null |
  grep -q 'CN *= *EMPRESA DEMONSTRACAO LTDA:11222333000181' || falha "certificado não é o do emitente"
ini() {  # section, key: the value in Connection.ini
  awk -v s="[$1]" -v k="$2" '
    /^\[/ { secao = toupper($0) == toupper(s); next }
    secao && index(toupper($0), toupper(k) "=") == 1 { print substr($0, length(k) + 2) }
  ' "$raiz/Connection.ini"
}
[ "$(ini SEFAZ CAFILE)" = "$demo/pki/ca.pem" ] || falha "[SEFAZ] CAFILE: $(ini SEFAZ CAFILE)"
[ -s "$demo/pki/ca.pem" ] || falha "sem a AC da demonstração"
[ "$(ini CONSULTAS CAFILE)" = "$demo/pki/ca.pem" ] || falha "[CONSULTAS] CAFILE: $(ini CONSULTAS CAFILE)"
[[ "$(ini CONSULTAS URL_CNPJ)" =~ ^https://127\.0\.0\.1:[0-9]+$ ]] || falha "[CONSULTAS] URL_CNPJ: $(ini CONSULTAS URL_CNPJ)"
cmp -s "$raiz/ibpt/TabelaIBPTaxSP.csv" "$projeto/resources/demonstracao/TabelaIBPTaxSP.csv" ||
  falha "tabela IBPT ausente ou diferente"
# The service table sends the state's services and both contingencies' to
# the local authority.
for secao in NFe_SP_H NFe_SVC-AN_H NFe_SVC-RS_H; do
  awk -v s="[$secao]" '$0 == s { achou = 1; next } /^\[/ { achou = 0 } achou && /^NfeAutorizacao_4.00=https:\/\/127\.0\.0\.1:[0-9]+\/ws\/autorizacao$/ { ok = 1 } END { exit !ok }' \
    "$raiz/VIZuNFeServicos.ini" || falha "tabela de serviços sem [$secao] na autoridade local"
done
for layout in "$projeto"/resources/layouts/*.fr3; do
  [ -s "$raiz/Report/$(basename "$layout")" ] || falha "layout ausente: Report/$(basename "$layout")"
done

[ "$(contar "Usuarios where nome='DEMO'")" = 1 ] || falha "usuário DEMO"
[ "$(contar "Emitente where Cnpj='11222333000181' and Ambiente='2' and SerirCert='5A1E'")" = 1 ] || falha "emitente"
[ "$(contar produtos)" = 3 ] || falha "produtos: $(contar produtos)"
[ "$(contar "Tb_TribProduto where Cfop='5.102'")" = 3 ] || falha "tributação dos produtos"
[ "$(contar Clientes)" = 2 ] || falha "clientes: $(contar Clientes)"
[ "$(contar "CADCFOP where CFOP='5.102'")" = 1 ] || falha "CFOP 5.102"

retrato > "$pasta/retrato.1"
executar 2
grep -q 'Demonstração: nada a criar.' "$pasta/saida.2" || falha "a segunda execução criou algo: $(cat "$pasta/saida.2")"
retrato > "$pasta/retrato.2"
diff "$pasta/retrato.1" "$pasta/retrato.2" >&2 || falha "a segunda execução mudou a demonstração"

[ "$falhas" = 0 ] || exit 1
echo "demonstração: ok"
