#!/usr/bin/env bash
# Opens the program on a demonstration setup: builds it, creates (once) a
# SQLite database with a demonstration issuer in homologation and its test
# certificate, products, customers and a small IBPT table of fictitious
# rates (vizu --criar-demonstracao, which adds only what is missing), starts
# the local tax authority for it (with the demonstration's CNPJ registry,
# which the customer registration then asks) and opens the program.
# Without a display the program runs offscreen, says so and ends.
#
#   VIZU_DEMO_DIR   the demonstration's folder (default: demo/ here)
#   VIZU_BUILD_DIR  a build folder that already holds vizu and
#                   vizu-autoridade-local (nothing is built then)
set -euo pipefail
cd "$(dirname "$0")"
projeto=$PWD
demo=${VIZU_DEMO_DIR:-$projeto/demo}

if [ -n "${VIZU_BUILD_DIR:-}" ]; then
  bin=$VIZU_BUILD_DIR
else
  source cmake/compilacao.sh
  bin=$projeto/$VIZU_BUILD
  [ -f "$VIZU_BUILD/build.ninja" ] || cmake -S . -B "$VIZU_BUILD" "${VIZU_CONFIGURACAO[@]}"
  cmake --build "$VIZU_BUILD" --target vizu vizu-autoridade-local
fi

# Everything the demonstration writes stays in its folder.
mkdir -p "$demo/pki" "$demo/registros"
demo=$(cd "$demo" && pwd)
export VIZU_ROOT_DIR=$demo/raiz
export VIZU_CERT_DIR=$VIZU_ROOT_DIR/certificados
export VIZU_CERT_SECRETS=$demo/certificados.senhas
export VIZU_SECRETS_FILE=$demo/configuracoes.segredos
mkdir -p "$VIZU_CERT_DIR"

cnpj=11222333000181
serie=5A1E
pki=$demo/pki
if [ ! -f "$pki/autoridade.pfx" ]; then
  echo "run: criando os certificados de teste em $pki"
  (
    cd "$pki"
    umask 077
    senha=$(openssl rand -hex 12)
    printf '%s\n' "$senha" > senha.txt
    openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3650 -sha256 \
      -subj '/C=BR/O=ICP-Brasil Demonstracao/CN=AC VIZU DEMONSTRACAO' 2>/dev/null
    emitir() {  # name, subject, serial, extensions
      printf '[v3]\n%b' "$4" > "$1.ext"
      openssl req -new -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "$2" 2>/dev/null
      openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -set_serial "0x$3" -days 730 -sha256 \
        -out "$1.pem" -extfile "$1.ext" -extensions v3 2>/dev/null
      openssl pkcs12 -export -inkey "$1.key" -in "$1.pem" -name "$1" -out "$1.pfx" -passout "pass:$senha"
    }
    emitir emitente "/C=BR/O=ICP-Brasil Demonstracao/OU=RFB e-CNPJ A1/CN=EMPRESA DEMONSTRACAO LTDA:$cnpj" "$serie" \
      'basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,nonRepudiation,keyEncipherment\nextendedKeyUsage=clientAuth,emailProtection\n'
    emitir servidor '/C=BR/O=VIZu Demonstracao/CN=127.0.0.1' 5A1F \
      'basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n'
    emitir autoridade '/C=BR/O=VIZu Demonstracao/CN=AUTORIDADE LOCAL DE DEMONSTRACAO' 5A20 \
      'basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,nonRepudiation\n'
  )
fi
cp "$pki/emitente.pfx" "$VIZU_CERT_DIR/$serie.pfx"
( umask 077; printf '%s=%s\n' "$serie" "$(cat "$pki/senha.txt")" > "$VIZU_CERT_SECRETS" )
chmod 600 "$VIZU_CERT_SECRETS"

# The database (user DEMO, issuer, products, customers) and the IBPT table:
# only what is missing is created, so the user's own changes stay.
[ -f "$VIZU_ROOT_DIR/Connection.ini" ] || echo "run: criando o banco de demonstração em $VIZU_ROOT_DIR"
"$bin/vizu" --criar-demonstracao --certificado "$serie"

# The local tax authority; its port is the first line it prints, the port of
# its CNPJ registry the second.
tabela=$VIZU_ROOT_DIR/VIZuNFeServicos.ini
saida=$demo/autoridade.saida
: > "$saida"
VIZU_AUTORIDADE_SENHA=$(cat "$pki/senha.txt") "$bin/vizu-autoridade-local" \
  --certificado "$pki/servidor.pem" --chave "$pki/servidor.key" --ca-clientes "$pki/ca.pem" \
  --assinatura "$pki/autoridade.pfx" --tabela "$tabela" --registros "$demo/registros" \
  --schemas "$projeto/resources/schemas/NFe" --porta-consulta-cnpj 0 > "$saida" 2>"$demo/autoridade.erros" &
autoridade=$!
trap 'kill "$autoridade" 2>/dev/null || true; wait "$autoridade" 2>/dev/null || true' EXIT
# Both lines are read from one look at the file, and only once each is
# whole (ended by its newline): two reads of a file still being written may
# see the second line without the first.
porta=
portacnpj=
for _ in $(seq 1 300); do
  if [ "$(wc -l < "$saida")" -ge 2 ]; then
    linhas=$(head -n 2 "$saida")
    porta=$(sed -n 1p <<< "$linhas" | tr -dc 0-9)
    portacnpj=$(sed -n 2p <<< "$linhas" | tr -dc 0-9)
    break
  fi
  kill -0 "$autoridade" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$porta" ] || [ -z "$portacnpj" ]; then
  if kill -0 "$autoridade" 2>/dev/null; then
    echo "run: a autoridade local não informou as suas duas portas (serviços e consulta de CNPJ); saída:" >&2
    cat "$saida" >&2
  else
    echo "run: a autoridade local não iniciou:" >&2
  fi
  cat "$demo/autoridade.erros" >&2
  exit 1
fi
url=https://127.0.0.1:$porta
# The demonstration's service table (the state's, its contingencies' and the
# national services) with the authority's address.
sed "s|@URL@|$url|g" "$projeto/resources/demonstracao/VIZuNFeServicos.ini" > "$tabela"
# Connection.ini, any other key kept: the program trusts the demonstration's
# CA for HTTPS to the tax authority ([SEFAZ] CAFILE) and asks the local
# authority's CNPJ registry ([CONSULTAS] URL_CNPJ and CAFILE).
conexao=$VIZU_ROOT_DIR/Connection.ini
definir() {  # section, key, value
  awk -v s="[$1]" -v k="$2" -v v="$3" '
    { linha = $0; sub(/\r$/, "", linha) }
    linha ~ /^\[/ {
      if (secao && !feito) { print k "=" v; feito = 1 }
      secao = toupper(linha) == toupper(s)
    }
    secao && toupper(linha) ~ "^" toupper(k) " *=" { next }
    { print }
    END { if (!feito) { if (!secao) print s; print k "=" v } }
  ' "$conexao" > "$conexao.novo"
  mv "$conexao.novo" "$conexao"
}
definir SEFAZ CAFILE "$pki/ca.pem"
definir CONSULTAS URL_CNPJ "https://127.0.0.1:$portacnpj"
definir CONSULTAS CAFILE "$pki/ca.pem"
echo "run: autoridade local em $url (consulta de CNPJ em https://127.0.0.1:$portacnpj); usuário DEMO, senha DEMO"

"$bin/vizu"
