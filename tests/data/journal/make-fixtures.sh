#!/bin/sh
# Makes the journals of this folder again: the program's own journal of two cashier days
# (original.csv), then what LibreOffice Calc saves of it.
# Usage: make-fixtures.sh TOOL [FOLDER], TOOL being tests/journal/journal_cashier_days of a
# build with the tests; the journals go to FOLDER, this folder when none is given.
set -eu
data=$(cd "$(dirname "$0")/.." && pwd)
tool=$1
here=${2:-$data/journal}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/days"
"$tool" "$work/days" "$data/e2e/Produtos.xml" >/dev/null
cp "$work/days/Movimento-2027-01.csv" "$here/original.csv"

# Calc in the language locale (pt_BR.UTF-8 or en_US.UTF-8), with a profile of its own.
calc() {
    locale=$1
    shift
    LC_ALL=$locale soffice --headless "-env:UserInstallation=file://$work/profile-$locale" \
        "$@" >/dev/null 2>&1
}
CSV='csv:Text - txt - csv (StarCalc)'

# name locale import-options export-options: the journal opened as CSV and saved as CSV.
resave() {
    mkdir "$work/$1"
    cp "$here/original.csv" "$work/$1/$1.csv"
    calc "$2" --infilter="CSV:$3" --convert-to "$CSV:$4" --outdir "$work/$1/out" "$work/$1/$1.csv"
    cp "$work/$1/out/$1.csv" "$here/$1.csv"
}
# The options: separator ";" (59), quote '"' (34), UTF-8 (76), from line 1, standard column
# formats, the language (1046 Portuguese (Brazil), 1033 English (USA)), quoted fields not
# forced to text, then "detect special numbers" on import; on export "save cell contents
# as shown" (the ninth).
resave ptbr-recognised pt_BR.UTF-8 59,34,76,1,,1046,false,true 59,34,76,1,,1046,false,true,true
resave ptbr-plain pt_BR.UTF-8 59,34,76,1,,1046,false,false 59,34,76,1,,1046,false,true,true
resave enus-recognised en_US.UTF-8 59,34,76,1,,1033,false,true 59,34,76,1,,1033,false,true,true
resave enus-plain en_US.UTF-8 59,34,76,1,,1033,false,false 59,34,76,1,,1033,false,true,true
# An English Calc told that the file is Portuguese: it reads day-first and decimal commas
# and writes month-first and decimal points.
resave enus-portuguese en_US.UTF-8 59,34,76,1,,1046,false,true 59,34,76,1,,1033,false,true,true

# Through .xlsx: opened in Portuguese with number recognition, saved as .xlsx, then that
# saved back to CSV with ";": in Portuguese as shown, and in English as stored (not as shown).
mkdir "$work/xlsx"
cp "$here/original.csv" "$work/xlsx/journal.csv"
calc pt_BR.UTF-8 --infilter="CSV:59,34,76,1,,1046,false,true" --convert-to xlsx \
    --outdir "$work/xlsx" "$work/xlsx/journal.csv"
cp "$work/xlsx/journal.xlsx" "$work/xlsx/ptbr-xlsx.xlsx"
cp "$work/xlsx/journal.xlsx" "$work/xlsx/enus-xlsx-stored.xlsx"
calc pt_BR.UTF-8 --convert-to "$CSV:59,34,76,1,,1046,false,true,true" --outdir "$work/xlsx/out" \
    "$work/xlsx/ptbr-xlsx.xlsx"
calc en_US.UTF-8 --convert-to "$CSV:59,34,76,1,,1033,false,true,false" --outdir "$work/xlsx/out" \
    "$work/xlsx/enus-xlsx-stored.xlsx"
cp "$work/xlsx/out/ptbr-xlsx.csv" "$work/xlsx/out/enus-xlsx-stored.csv" "$here/"
