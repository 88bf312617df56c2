#!/usr/bin/perl
# Prints each tag of a CDX index file as "tag<TAB>key expression<TAB>FOR expression", read by
# Perl's XBase::Index (an independent reader). Argument: the index file.
use strict;
use warnings;
use XBase::Index;

my ($file) = @ARGV;
my $top = XBase::Index->new($file, type => 'C');
die "open failed: " . XBase::Index->errstr . "\n" unless $top;
for my $tag ($top->tags) {
    my $idx = XBase::Index->new($file, type => 'C', tag => $tag);
    die "tag $tag: " . XBase::Index->errstr . "\n" unless $idx;
    my $for = defined $idx->{'for_string'} ? $idx->{'for_string'} : '';
    print "$tag\t$idx->{'key_string'}\t$for\n";
}
