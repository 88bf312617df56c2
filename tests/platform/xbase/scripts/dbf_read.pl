#!/usr/bin/perl
# Reads a DBF table with Perl's XBase module and prints it as JSON (same layout as dbf_read.py).
# usage: dbf_read.pl PATH ENCODING
use strict;
use warnings;
use XBase;
use Encode qw(decode);
use JSON::PP;

my ($path, $enc) = @ARGV;
my $t = XBase->new(name => $path) or die XBase->errstr;
my @names = $t->field_names;
my @types = $t->field_types;
my @lens = $t->field_lengths;
my @decs = $t->field_decimals;
my @fields = map { [ $names[$_], $types[$_], $lens[$_] + 0, ($decs[$_] // 0) + 0 ] } 0 .. $#names;
my @records;
for my $i (0 .. $t->last_record) {
    my ($del, @vals) = $t->get_record($i);
    die XBase->errstr unless defined $del;
    my %v;
    for my $k (0 .. $#names) {
        my $val = $vals[$k];
        my $ty = $types[$k];
        if (!defined $val) {
            $val = '';
        } elsif ($ty eq 'N' || $ty eq 'F') {
            $val = $val + 0.0;
        } elsif ($ty eq 'L') {
            $val = $val ? 'T' : 'F';
        } else {
            $val = decode($enc, $val);
            $val =~ s/[ \0]+$//;
        }
        $v{$names[$k]} = $val;
    }
    push @records, { deleted => $del ? JSON::PP::true : JSON::PP::false, values => \%v };
}
$t->close;
binmode STDOUT, ':utf8';
print JSON::PP->new->canonical->encode({ fields => \@fields, records => \@records });
