#!/usr/bin/perl
# Prints every key of an index file in index order as "key<TAB>record number", read by Perl's
# XBase::Index (an independent reader). Arguments: index file, key type letter, optional tag.
use strict;
use warnings;
use XBase::Index;

my ($file, $type, $tag) = @ARGV;
my $idx = XBase::Index->new($file, type => $type, (defined $tag ? (tag => $tag) : ()));
die "open failed: " . XBase::Index->errstr . "\n" unless $idx;
$idx->prepare_select;
while (my ($key, $val) = $idx->fetch) {
    print "$key\t$val\n";
}
