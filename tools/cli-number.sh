# Sourced: run.sh's check of a match's seconds, before anything is built. It takes and refuses exactly what
# skarn-test-server's parser does (the cli_number test runs one table through both), in the same words:
# a decimal number ([+-]digits[.digits][e[+-]digits]), read as the float the server stores, above 0 and at
# most 3600. Plain bash: awk's numbers are doubles and cannot hold a 400-digit value or round as a float.
#   cli_check_seconds VALUE  returns 0 when taken; else prints the refusal ("\"5s\" is not a number") and
#                            returns 1
#   cli_quoted VALUE         prints VALUE as a refusal names it: quoted, with quotes, backslashes and
#                            control bytes escaped (\n, \t, \xNN)

cli_quoted() {
    local LC_ALL=C v="$1" out='"' c i code
    for ((i = 0; i < ${#v}; i++)); do
        c="${v:i:1}"
        case "$c" in
        '"' | '\') out+="\\$c" ;;
        $'\n') out+='\n' ;;
        $'\t') out+='\t' ;;
        *)
            printf -v code '%d' "'$c"
            if [ "$code" -ge 0 ] && { [ "$code" -lt 32 ] || [ "$code" -eq 127 ]; }; then
                printf -v c '\\x%02x' "$code"
            fi
            out+="$c"
            ;;
        esac
    done
    printf '%s"\n' "$out"
}

# cli_decimal VALUE: sets cli_neg (1 or ""), cli_digits (no leading or trailing zero; empty for zero) and
# cli_exp (the value is 0.<digits> x 10^exp; "inf" or "-inf" for an exponent past any float); returns 1
# when VALUE is not a decimal number.
cli_decimal() {
    local re='^([+-]?)([0-9]*)(\.([0-9]*))?([eE]([+-]?)([0-9]+))?$'
    [[ $1 =~ $re ]] || return 1
    local int="${BASH_REMATCH[2]}" frac="${BASH_REMATCH[4]}" esign="${BASH_REMATCH[6]}" edig="${BASH_REMATCH[7]}"
    [ -n "$int$frac" ] || return 1
    [ "${BASH_REMATCH[1]}" = - ] && cli_neg=1 || cli_neg=""
    local d="$int$frac" e=${#int}
    while [ "${d:0:1}" = 0 ]; do
        d="${d:1}"
        e=$((e - 1))
    done
    while [ "${d: -1}" = 0 ]; do d="${d%0}"; done
    cli_digits="$d"
    edig="${edig#"${edig%%[!0]*}"}"
    # Nine digits of exponent are already far past a float's range either way.
    if [ ${#edig} -gt 9 ]; then
        [ "$esign" = - ] && cli_exp=-inf || cli_exp=inf
        return 0
    fi
    cli_exp=$((e + ${esign:-+}${edig:-0}))
}

# cli_above DIGITS EXP DIGITS2 EXP2: whether the first positive magnitude is above the second.
cli_above() {
    if [ "$2" = inf ]; then return 0; fi
    if [ "$2" = -inf ]; then return 1; fi
    if [ "$2" -ne "$4" ]; then [ "$2" -gt "$4" ]; return; fi
    local a="$1" b="$3"
    while [ ${#a} -lt ${#b} ]; do a+=0; done
    while [ ${#b} -lt ${#a} ]; do b+=0; done
    [[ $a > $b ]]
}

# The reals a float rounds into (0, 3600], ties to even: above 2^-150 (7.0064923216240853546e-46, which
# rounds to 0) and at most 3600 + 2^-13 (3600.0001220703125, which rounds to 3600).
CLI_FLOAT_ZERO_DIGITS=700649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015625
CLI_FLOAT_ZERO_EXP=-45
CLI_SECONDS_MAX_DIGITS=36000001220703125
CLI_SECONDS_MAX_EXP=4

cli_check_seconds() {
    local LC_ALL=C
    if ! cli_decimal "$1"; then
        echo "$(cli_quoted "$1") is not a number"
        return 1
    fi
    if [ -z "$cli_neg" ] && [ -n "$cli_digits" ] &&
        cli_above "$cli_digits" "$cli_exp" "$CLI_SECONDS_MAX_DIGITS" "$CLI_SECONDS_MAX_EXP"; then
        echo "$(cli_quoted "$1") is above the limit of 3600"
        return 1
    fi
    if [ -n "$cli_neg" ] || [ -z "$cli_digits" ] ||
        ! cli_above "$cli_digits" "$cli_exp" "$CLI_FLOAT_ZERO_DIGITS" "$CLI_FLOAT_ZERO_EXP"; then
        echo "$(cli_quoted "$1") is not above 0"
        return 1
    fi
    return 0
}
